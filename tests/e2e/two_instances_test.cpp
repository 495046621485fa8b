// Two programs started on one data folder: the second says the folder is in use and exits 2
// (before, both ran and the settings kept only one of their changes); a new start after the
// first was killed takes the folder over.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program.h"
#include "tests/support/temporary_folder.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

TEST(TwoInstances, TheSecondOnAFolderInUseExitsTwoAndAKilledHoldersFolderIsTakenOver) {
    const testing_support::TemporaryFolder dir("two");
    const std::string data = (dir / "data").string(), config = (dir / "config").string();
    const std::string bin = testing_support::OstrelleBinary();
    std::vector<std::string> args = {bin,  "--headless",   "--frames", "1000000", "--data-dir",
                                     data, "--config-dir", config,     "--out",   dir.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t first = 0;
    ASSERT_EQ(posix_spawn(&first, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    // Running once its lock file holds its process id.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (testing_support::ReadFile(dir / "data" / ".ostrelle.lock") !=
               std::to_string(first) + "\n" &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    for (const std::string& folders :
         {"--data-dir " + data + " --config-dir " + dir.string() + "/c2",
          "--data-dir " + dir.string() + "/d2 --config-dir " + config}) {
        const auto second = testing_support::RunProgram("--headless --frames 3 " + folders);
        EXPECT_EQ(second.status, 2) << second.log;
        EXPECT_NE(second.log.find("is in use by another running ostrelle (process " +
                                  std::to_string(first) + ")"),
                  std::string::npos)
            << second.log;
    }
    ::kill(first, SIGKILL);
    ::waitpid(first, nullptr, 0);
    const auto third = testing_support::RunProgram("--headless --frames 3 --data-dir " + data +
                                                   " --config-dir " + config);
    EXPECT_EQ(third.status, 0) << third.log;
}

}  // namespace

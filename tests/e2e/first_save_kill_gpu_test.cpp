// Kills the program at each step of its first save (the key pair is made on that first use,
// then the store is written) with a real SIGKILL that strace delivers at an exact system
// call, then starts it again: the second run must save, and what it saved must read back.
// A kill inside the key file's write used to leave an empty key file that made every
// later save fail.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/core/codec_key.h"
#include "app/core/encryption_tips.h"
#include "app/core/local_save_data_json.h"
#include "engine/platform/instance_lock.h"
#include "tests/support/program.h"
#include "tests/support/temporary_folder.h"

namespace fs = std::filesystem;

namespace {

using testing_support::ReadFile;

struct ShellRun {
    int status = -1;
    std::string log;
};

ShellRun Shell(const std::string& command) {
    ShellRun r;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    std::array<char, 512> buf{};
    while (p && fgets(buf.data(), buf.size(), p)) r.log += buf.data();
    r.status = p ? pclose(p) : -1;
    return r;
}

// Hidden files but the instance lock, which stays by design.
std::vector<std::string> Hidden(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename();
        if (name.front() == '.' && name != engine::InstanceLock::kFileName) out.push_back(name);
    }
    return out;
}

class FirstSaveKill : public ::testing::Test {
protected:
    void SetUp() override {
        if (Shell("strace -V").status != 0) GTEST_SKIP() << "no strace (scripts/setup installs it)";
        // Answers the consent question; the answer is saved two frames later.
        std::ofstream(dir_ / "ok.jsonl") << "{\"frame\": 5, \"click\": \"OkButton\"}\n";
    }
    void TearDown() override { EncryptionTips::SetKeyFile({}); }
    std::string ProgramArgs(const fs::path& run) const {
        return testing_support::OstrelleBinary() + " --headless --frames 9 --data-dir " +
               (run / "data").string() + " --config-dir " + (run / "config").string() +
               " --script " + (dir_ / "ok.jsonl").string();
    }

    const testing_support::TemporaryFolder dir_{"kill"};
};

struct KillPoint {
    const char* name;
    const char* inject;  // strace's inject expression
    // The key pair is made on a worker thread at start, and strace counts each thread's
    // calls apart: a step of the store's write is reached as the main thread's first call of
    // its kind when the pair is there already (made before, as a start finds it).
    bool pairMadeBefore = false;
};

class FirstSaveKillAt : public FirstSaveKill, public ::testing::WithParamInterface<KillPoint> {};

TEST_P(FirstSaveKillAt, LeavesSettingsThatCanBeSavedAndReadBack) {
    const KillPoint point = GetParam();
    const fs::path run = dir_ / "run";
    const std::string inject = point.inject;
    const std::string syscall = inject.substr(0, inject.find(':'));
    if (point.pairMadeBefore) {
        fs::create_directories(run / "config");
        const fs::path made = run / "config" / "codec-key.xml";
        fs::copy_file(fs::path(OSTRELLE_TEST_FIXTURES) / "codec" / "codec-key.xml", made);
        fs::permissions(made, fs::perms::owner_read | fs::perms::owner_write);
    }
    const ShellRun killed = Shell("strace -f -qq -o /dev/null -e trace=" + syscall +
                                  " -e inject=" + inject + " " + ProgramArgs(run));
    ASSERT_FALSE(WIFEXITED(killed.status) && WEXITSTATUS(killed.status) == 0)
        << "the kill point was not reached\n"
        << killed.log;

    const fs::path key = run / "config" / "codec-key.xml";
    if (fs::exists(key))
        EXPECT_TRUE(CodecKey::ImportCheckedPrivateKeyText(ReadFile(key)).key)
            << "a key file, if there is one, is whole";

    const ShellRun again = Shell(ProgramArgs(run));
    ASSERT_TRUE(WIFEXITED(again.status) && WEXITSTATUS(again.status) == 0) << again.log;
    EXPECT_EQ(again.log.find("error"), std::string::npos) << again.log;
    EXPECT_TRUE(Hidden(run / "config").empty()) << "no temporary file is left";
    EXPECT_TRUE(Hidden(run / "data").empty());

    EncryptionTips::SetKeyFile(key);
    const auto prefs = nlohmann::json::parse(ReadFile(run / "data" / "prefs.json"), nullptr, false);
    ASSERT_TRUE(prefs.is_object() && prefs.contains("LocalSaveData"));
    const auto text = EncryptionTips::DecryptBigData(prefs["LocalSaveData"].get<std::string>());
    ASSERT_TRUE(text);
    const auto record = DeserializeLocalSaveData(*text);
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->AdsConsentFirstFlag) << "the answer of the second run was saved";
}

// In order: the key file's temporary file made private, synced, renamed into place, its
// folder synced (on the worker thread that makes the pair); then the store's temporary file
// made private and renamed into place (on the main thread, by the save).
INSTANTIATE_TEST_SUITE_P(
    Steps, FirstSaveKillAt,
    ::testing::Values(KillPoint{"KeyFchmod", "fchmod:signal=SIGKILL:when=1"},
                      KillPoint{"KeyFsync", "fsync:signal=SIGKILL:when=1"},
                      KillPoint{"KeyRename", "renameat2:signal=SIGKILL:when=1"},
                      KillPoint{"KeyFolderSync", "fsync:signal=SIGKILL:when=2"},
                      KillPoint{"StoreFchmod", "fchmod:signal=SIGKILL:when=1", true},
                      KillPoint{"StoreRename", "rename:signal=SIGKILL:when=1"}),
    [](const ::testing::TestParamInfo<KillPoint>& info) { return info.param.name; });

}  // namespace

// Sharing when the process is killed: the picture under its final name is always a whole PNG,
// the one there before or the new one, and what a killed write leaves behind is cleared.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/services/share_helper.h"
#include "engine/platform/application.h"
#include "tests/support/kill_rounds.h"
#include "tests/support/test_host.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Hidden files in the data folder: the temporary files of writes.
std::vector<fs::path> Temporaries(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind('.', 0) == 0) found.push_back(e.path());
    return found;
}

void MakeOld(const fs::path& file) {
    const timeval old[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimes(file.c_str(), old), 0) << file;
}

// Waits up to five seconds for a hidden file (a write's temporary file) to be created in the
// folder `watch` watches; true when one was.
bool TemporaryCreated(int watch) {
    alignas(inotify_event) char buffer[4096];
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{watch, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const ssize_t got = ::read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < got;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            if (e->len > 0 && e->name[0] == '.') return true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    return false;
}

class ShareHelperKilled : public ::testing::Test {
protected:
    static testing_support::TestHostOptions Options() {
        // The fixtures as assets: render/corners_2x2 is the small picture, the null device's
        // screen the large one.
        auto options = testing_support::TestHostOptions::WithAssets(OSTRELLE_TEST_FIXTURES);
        options.openStore = false;
        return options;
    }
    void SetUp() override {
        // Every share is in one second: each takes the next counter.
        ShareHelper::SetClock([] { return std::chrono::system_clock::from_time_t(1714571101); });
        small_.ImageName = "render/corners_2x2";
    }
    void TearDown() override { ShareHelper::SetClock({}); }

    fs::path DataDir() const { return engine::Application::dataDir(); }

    testing_support::TestHost host{Options()};
    ShareHelper::ShareData small_, screen_;
};

TEST_F(ShareHelperKilled, AtRandomMomentsOfTheWriteEverySharedPictureIsWhole) {
    const std::string screen = ReadFile(ShareHelper::Post(&screen_, true));
    const std::string small = ReadFile(ShareHelper::Post(&small_, true));
    ASSERT_NE(screen, small);
    // Kills land anywhere in two shares' time (capture, encoding, write, rename), however
    // fast this machine encodes.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i) {
        ShareHelper::Post(&screen_, true);
        ShareHelper::Post(&small_, true);
    }
    const auto cycle = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now() - start) /
                       3;
    const unsigned window = static_cast<unsigned>(std::max<long long>(2 * cycle.count(), 1000));

    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, DataDir().c_str(), IN_CREATE), 0);
    std::mt19937 gen(7);
    int sawSmall = 0, sawScreen = 0, leftBehind = 0;
    // The pictures in the folder (not the hidden temporaries), removed once looked at.
    auto takePictures = [&] {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(DataDir())) {
            if (entry.path().filename().string()[0] == '.') continue;
            out.push_back(ReadFile(entry.path()));
            fs::remove(entry.path());
        }
        return out;
    };
    takePictures();
    const int rounds = testing_support::KillRounds(100);
    for (int i = 0; i < rounds; ++i) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        // Events of the last round's child are old news.
        for (char drain[4096]; ::read(watch, drain, sizeof drain) > 0;) {
        }
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            if (::write(ready[1], "r", 1) != 1) ::_exit(4);
            try {
                for (;;) {
                    ShareHelper::Post(&screen_, true);
                    ShareHelper::Post(&small_, true);
                }
            } catch (...) {
                ::_exit(3);
            }
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        if (i % 2 == 0) {
            // Anywhere in what follows the child's first, second or third write (the picture
            // on disk is then either one), mostly the capture and the encoding; counted in
            // writes, not time, so a slow machine still sees both pictures.
            const int writes = 1 + (i / 2) % 3;
            for (int w = 0; w < writes; ++w)
                ASSERT_TRUE(TemporaryCreated(watch)) << "round " << i << ": no write began";
            // The screen picture stays on disk only while the small one is written, which is
            // quick: after the second write began, the kill comes at once.
            if (writes != 2) std::this_thread::sleep_for(std::chrono::microseconds(gen() % window));
        } else {
            // Inside the write: soon after its temporary file appears.
            ASSERT_TRUE(TemporaryCreated(watch)) << "round " << i << ": no write began";
            std::this_thread::sleep_for(std::chrono::microseconds(gen() % 400));
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the sharing child stopped by itself: " << status;

        for (const std::string& now : takePictures()) {
            ASSERT_TRUE(now == small || now == screen)
                << "round " << i << ": a picture of " << now.size() << " bytes";
            (now == small ? sawSmall : sawScreen)++;
        }
        leftBehind += static_cast<int>(Temporaries(DataDir()).size());
        // What this kill left is an earlier share's by the time the next one runs.
        for (const fs::path& stray : Temporaries(DataDir())) MakeOld(stray);
    }
    ::close(watch);
    RecordProperty("kills_leaving_a_temporary_file", leftBehind);
    RecordProperty("kills_leaving_the_screen_picture", sawScreen);
    EXPECT_GT(sawSmall, 0);
    EXPECT_GT(sawScreen, 0);
    // Kills during the write left temporary files; each later share cleared them.
    EXPECT_GT(leftBehind, 0) << "no kill landed inside a write";
    ShareHelper::Post(&small_, true);
    EXPECT_TRUE(Temporaries(DataDir()).empty());
}

// Another instance of the app may be writing its picture right now: its temporary file is
// recent and stays; one from an earlier, killed share goes.
TEST_F(ShareHelperKilled, ASharesClearsOnlyTheTemporariesOfEarlierKilledShares) {
    fs::create_directories(DataDir());
    const fs::path old = DataDir() / ".2024-05-01-134500.png.tmp-Ab12Cd";
    const fs::path recent = DataDir() / ".2024-05-01-134501.png.tmp-Ef34Gh";
    const fs::path oldSecond = DataDir() / ".2024-05-01-134500-12.png.tmp-Mn78Op";
    const fs::path notOurs = DataDir() / ".notes.txt.tmp-Ij56Kl";
    const fs::path noCounter = DataDir() / ".2024-05-01-134500-.png.tmp-Qr90St";
    for (const fs::path& f : {old, oldSecond, recent, notOurs, noCounter})
        std::ofstream(f) << "part of a file";
    for (const fs::path& f : {old, oldSecond, notOurs, noCounter}) MakeOld(f);

    ShareHelper::Post(&small_, true);

    EXPECT_FALSE(fs::exists(old));
    EXPECT_FALSE(fs::exists(oldSecond)) << "a second share's in the same second is ours too";
    EXPECT_TRUE(fs::exists(noCounter));
    EXPECT_TRUE(fs::exists(recent));
    EXPECT_TRUE(fs::exists(notOurs)) << "only the temporaries of shared pictures are ours";
}

}  // namespace

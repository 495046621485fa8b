// The lock that keeps a second program off a data or config folder in use: what it says,
// that a folder named twice is locked once, and that an ended holder's file is taken over.
#include "engine/platform/instance_lock.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

using engine::InstanceLock;

class InstanceLockTest : public ::testing::Test {
protected:
    const testing_support::TemporaryFolder dir{"lock"};
};

TEST_F(InstanceLockTest, ASecondHolderOfAnyFolderIsToldWhoHoldsIt) {
    InstanceLock first;
    std::string error;
    ASSERT_TRUE(first.Acquire({dir / "data", dir / "config"}, error)) << error;
    // Flocks belong to open files, so a second lock in this process stands for another one.
    for (const auto& folders : {std::vector<fs::path>{dir / "data", dir / "other"},
                                std::vector<fs::path>{dir / "other", dir / "config"}}) {
        InstanceLock second;
        EXPECT_FALSE(second.Acquire(folders, error));
        EXPECT_NE(error.find("is in use by another running ostrelle (process " +
                             std::to_string(::getpid()) + ")"),
                  std::string::npos)
            << error;
    }
    // The lock of "other" taken before the refusal was let go with it.
    InstanceLock third;
    EXPECT_TRUE(third.Acquire({dir / "other"}, error)) << error;
    third.Release();
    first.Release();
    EXPECT_TRUE(third.Acquire({dir / "data", dir / "config"}, error)) << error;
}

TEST_F(InstanceLockTest, OneFolderNamedTwiceIsLockedOnce) {
    InstanceLock lock;
    std::string error;
    fs::create_directories(dir / "both");
    EXPECT_TRUE(lock.Acquire({dir / "both", dir / "both" / ".." / "both"}, error)) << error;
}

TEST_F(InstanceLockTest, TheLockGoesWithAKilledHolderAndItsFileIsTakenOver) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        InstanceLock lock;
        std::string error;
        const char ok = lock.Acquire({dir}, error) ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        ::pause();  // killed here, the lock still held
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    InstanceLock lock;
    std::string error;
    EXPECT_FALSE(lock.Acquire({dir}, error));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(fs::exists(dir / InstanceLock::kFileName)) << "the killed holder's file stays";
    EXPECT_TRUE(lock.Acquire({dir}, error)) << error;
    std::ifstream in(dir / InstanceLock::kFileName);
    int pid = 0;
    in >> pid;
    EXPECT_EQ(pid, ::getpid());
    ::close(ready[0]);
    ::close(ready[1]);
}

// The file an ended holder left, whatever its length, ends up holding just this process's id.
TEST_F(InstanceLockTest, TheFileLeftBehindHoldsOnlyTheNewHoldersId) {
    for (const char* left : {"", "1\n", "123456789012345678901234567890\n"}) {
        SCOPED_TRACE(left);
        std::ofstream(dir / InstanceLock::kFileName, std::ios::trunc) << left;
        InstanceLock lock;
        std::string error;
        ASSERT_TRUE(lock.Acquire({dir}, error)) << error;
        std::ifstream in(dir / InstanceLock::kFileName);
        const std::string text(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(text, std::to_string(::getpid()) + "\n");
    }
}

}  // namespace

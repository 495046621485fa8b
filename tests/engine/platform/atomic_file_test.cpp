/*
 * Runs AtomicFile against real files and judges it by what is on disk afterwards: creating where
 * something already stands, replacing a link, setting damaged files aside under numbers, and being
 * killed while writing. The helpers read, write and list files without going through AtomicFile,
 * so a fault in it cannot hide itself. Listings of the folder are compared along with contents,
 * because a forgotten temporary file shows up only there. The last test forks a child that writes
 * in an endless loop, and the parent checks what each kill leaves behind.
 */
#include "engine/platform/atomic_file.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

namespace engine {
namespace {

namespace fs = std::filesystem;

// A path that cannot be opened reads as empty text, the same as an empty file, so callers that
// care about the difference check for existence too.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes it,
    // so the text can be read back as soon as the helper returns.
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
    // Directory iteration has no defined order; without the sort, two listings of the same folder
    // could compare unequal.
    std::sort(out.begin(), out.end());
    return out;
}

class AtomicFileTest : public ::testing::Test {
protected:
    const testing_support::TemporaryFolder dir_{"atomic"};
    // Built from dir_, so it has to stay declared after it: members are initialised in order of
    // declaration.
    const fs::path file_ = dir_ / "codec-key.xml";
};

// Creating leaves whatever is already at the path as it was, and writes through nothing.
TEST_F(AtomicFileTest, CreateNewLeavesAnythingAlreadyThereAlone) {
    struct Case {
        const char* name;
        // Run inside the loop and not while the table is built, since the folder is emptied before
        // each case.
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"file", [&] { WriteFile(file_, "theirs"); }},
        {"link to a file",
         [&] {
             WriteFile(dir_ / "target", "theirs");
             fs::create_symlink(dir_ / "target", file_);
         }},
        {"link to nowhere", [&] { fs::create_symlink(dir_ / "target", file_); }},
        {"directory", [&] { fs::create_directory(file_); }},
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A "target" left by an earlier case would turn the link to nowhere into a link to a file.
        // This removes the folder itself, hence the create that follows.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        c.plant();
        const auto before = Names(dir_);
        // exists() follows links and asks about the target's own name. For the dangling link there
        // is no target, and the unchanged listing is what proves that none was created through it.
        const std::string target = fs::exists(dir_ / "target") ? ReadFile(dir_ / "target") : "";
        const auto result = AtomicFile::Write(file_, "mine", AtomicFile::Mode::CreateNew);
        EXPECT_EQ(result.outcome, AtomicFile::Outcome::AlreadyExists) << result.error;
        EXPECT_EQ(Names(dir_), before) << "no temporary file is left and nothing is made";
        if (fs::exists(dir_ / "target")) EXPECT_EQ(ReadFile(dir_ / "target"), target);
    }
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // With no umask, any permission bit beyond 0600 would stay visible; a umask of 077 would hide
    // it. The mask belongs to the whole process, so it is put back before an assertion can return
    // early.
    const mode_t old = ::umask(0);
    const auto made = AtomicFile::Write(file_, "mine", AtomicFile::Mode::CreateNew);
    ::umask(old);
    ASSERT_TRUE(made.written()) << made.error;
    EXPECT_EQ(ReadFile(file_), "mine");
    struct stat st {};
    ASSERT_EQ(::stat(file_.c_str(), &st), 0);
    // The mask keeps the permission, set-id and sticky bits and drops the file type that st_mode
    // also holds.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A link at the path is replaced itself; its target is never written.
TEST_F(AtomicFileTest, ReplaceTakesTheLinksPlaceAndLeavesItsTarget) {
    WriteFile(dir_ / "victim", "victim");
    fs::create_symlink(dir_ / "victim", file_);
    ASSERT_TRUE(AtomicFile::Write(file_, "new", AtomicFile::Mode::Replace).written());
    // Reading "new" back would succeed through a link as well, so the path itself has to be
    // checked for no longer being one.
    EXPECT_FALSE(fs::is_symlink(file_));
    EXPECT_EQ(ReadFile(file_), "new");
    EXPECT_EQ(ReadFile(dir_ / "victim"), "victim");
}

TEST_F(AtomicFileTest, CopiesAsideAreNumberedAndTheNewestFewKept) {
    fs::create_directory(file_);  // a directory kept aside is never removed
    std::string error;
    // The directory is moved, not copied, so nothing is left at file_ and the copies below come
    // from the text passed in.
    ASSERT_EQ(AtomicFile::KeepAside(file_, error), dir_ / "codec-key.xml.corrupt-1") << error;
    for (int i = 2; i <= 8; ++i) {
        const std::string text = "copy " + std::to_string(i);
        const auto copy = AtomicFile::CopyAside(file_, text, error);
        ASSERT_EQ(copy, dir_ / ("codec-key.xml.corrupt-" + std::to_string(i))) << error;
        // The same text again is the same copy.
        EXPECT_EQ(AtomicFile::CopyAside(file_, text, error), copy);
    }
    // Of the copies 2 to 8 only the newest four, 5 to 8, remain; the directory under number 1 is
    // older but stays. Single digits also sort correctly as text, which the comparison with Names
    // relies on.
    std::vector<std::string> expected = {"codec-key.xml.corrupt-1"};
    for (int i = 5; i <= 8; ++i) expected.push_back("codec-key.xml.corrupt-" + std::to_string(i));
    EXPECT_EQ(Names(dir_), expected);
    EXPECT_TRUE(fs::is_directory(dir_ / "codec-key.xml.corrupt-1"));
    EXPECT_EQ(ReadFile(dir_ / "codec-key.xml.corrupt-8"), "copy 8");

    // Numbers go on from the highest, so a copy never lands on an older one.
    WriteFile(file_, "damaged");
    EXPECT_EQ(AtomicFile::KeepAside(file_, error), dir_ / "codec-key.xml.corrupt-9");
    EXPECT_FALSE(fs::exists(file_));
    // The call before moved the file away, so this one finds nothing to keep and reports the
    // system's reason.
    EXPECT_FALSE(AtomicFile::KeepAside(file_, error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

// A process killed at any moment while creating a file leaves it whole or not there at
// all, and the temporary files it leaves are found and removed.
TEST_F(AtomicFileTest, CreateKilledAtRandomMomentsLeavesTheFileWholeOrAbsent) {
    // Different letters and lengths, so a cut-off or mixed file equals neither text.
    const std::string a(30000, 'a'), b(50000, 'b');
    std::mt19937 gen(7);
    int sawNone = 0, sawWhole = 0;
    for (int i = 0; i < 150; ++i) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            // Tells the parent that the child is running. The exit codes 4 and 3 show which step
            // failed, and _exit skips the exit handlers and buffers inherited from the test
            // runner.
            if (::write(ready[1], "r", 1) != 1) ::_exit(4);
            // Each pass unlinks first because CreateNew refuses a path that is taken. The loop
            // ends only by the kill or a failed write.
            for (unsigned k = 0;; ++k) {
                ::unlink(file_.c_str());
                if (!AtomicFile::Write(file_, k % 2 == 0 ? b : a, AtomicFile::Mode::CreateNew)
                         .written())
                    ::_exit(3);
            }
        }
        ::close(ready[1]);
        char byte = 0;
        // The parent has closed its own write end, so a child that died early gives end of file
        // and a result of 0 here, not an endless wait.
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        // Waits 0 to 3999 microseconds, so the kills are spread over different steps of the
        // child's loop.
        std::this_thread::sleep_for(std::chrono::microseconds(gen() % 4000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writing child stopped by itself: " << status;

        if (fs::exists(file_)) {
            const std::string text = ReadFile(file_);
            ASSERT_TRUE(text == a || text == b) << "iteration " << i << ": " << text.size();
            ++sawWhole;
        } else {
            ++sawNone;
        }
        // The killed child cannot clean up after itself, so its temporary file may still be here;
        // after this call only the finished file may remain.
        AtomicFile::RemoveStrayTemporaries(file_);
        const auto left = Names(dir_);
        // left.front() in the message is evaluated only on failure, and an empty listing passes,
        // so it is never called on an empty vector.
        ASSERT_TRUE(left.empty() || left == std::vector<std::string>{"codec-key.xml"})
            << left.size() << " files, the first " << left.front();
        ::unlink(file_.c_str());
    }
    EXPECT_GT(sawWhole, 0);
    EXPECT_GT(sawNone, 0) << "some kills landed between the unlink and the rename";
}

}  // namespace
}  // namespace engine

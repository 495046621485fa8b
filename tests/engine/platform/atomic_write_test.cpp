// Atomic replacement of a file: the old contents or all of the new ones, never a mix, with
// the mode asked for, and no temporary file left behind.
#include "engine/platform/atomic_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <vector>

#include "tests/support/file_size_limit.h"
#include "tests/support/temporary_folder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Gives empty text for a path that cannot be opened, so a missing file fails a comparison with
// real contents and does not throw.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The span points into the string and copies nothing. In Bytes("new") the temporary string lives
// until the end of the whole call expression, which is long enough for the write; a span stored
// for later use would dangle.
std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
    // Sorted because directory iteration promises no order.
    std::sort(out.begin(), out.end());
    return out;
}

// Uses lstat, so a link reports its own mode and not its target's. A missing path gives 0, which
// matches none of the modes expected here.
mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

class AtomicWriteTest : public ::testing::Test {
protected:
    const testing_support::TemporaryFolder dir_{"atomic-write"};
    const fs::path file_ = dir_ / "2024-05-01-134501.png";
};

TEST_F(AtomicWriteTest, ReplacesTheFileWithExactlyTheModeAskedWhateverTheUmask) {
    std::ofstream(file_) << "old contents";
    // A umask of 077 would cut a plain creation with 0644 down to 0600, and a umask of 0 would let
    // surplus bits show. Getting 0644 under both means the mode does not depend on the mask. The
    // second round replaces the first round's file.
    for (mode_t umask : {mode_t(0), mode_t(077)}) {
        SCOPED_TRACE(umask);
        // Process-wide, so it is restored before the assertion that may leave the test.
        const mode_t previous = ::umask(umask);
        std::string error;
        const bool written = WriteFileAtomically(file_, Bytes("new"), 0644, &error);
        ::umask(previous);
        ASSERT_TRUE(written) << error;
        EXPECT_EQ(ReadFile(file_), "new");
        EXPECT_EQ(ModeOf(file_), 0644u);
    }
    EXPECT_EQ(Names(dir_), std::vector<std::string>{file_.filename()});
}

TEST_F(AtomicWriteTest, AWriteThatFailsHalfwayLeavesTheOldFileAndNoTemporaryFile) {
    std::ofstream(file_) << "the earlier picture";
    const std::string big(64 * 1024, 'x');
    std::string error;
    // Declared outside the block so that the result outlives the limit, which is destroyed before
    // the checks run.
    bool written;
    {
        testing_support::FileSizeLimit limit(1000);  // the new contents stop after 1000 bytes
        written = WriteFileAtomically(file_, Bytes(big), 0644, &error);
    }
    EXPECT_FALSE(written);
    EXPECT_NE(error.find("write failed for " + file_.string()), std::string::npos) << error;
    // The system's text for EFBIG, which shows that the write stopped at the size limit and not
    // for some other reason.
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    EXPECT_EQ(ReadFile(file_), "the earlier picture");
    EXPECT_EQ(Names(dir_), std::vector<std::string>{file_.filename()});
}

TEST_F(AtomicWriteTest, AFolderThatIsNotADirectoryFailsWithTheReason) {
    // A regular file used as a folder fails for every user, root included, which a folder without
    // write permission would not.
    const fs::path notADir = dir_ / "data";
    std::ofstream(notADir) << "a file where the folder should be";
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(notADir / "x.png", Bytes("png"), 0644, &error));
    EXPECT_EQ(error, "cannot create a temporary file beside " + (notADir / "x.png").string() +
                         ": Not a directory");
    EXPECT_EQ(ReadFile(notADir), "a file where the folder should be");
}

TEST_F(AtomicWriteTest, ALinkAtTheNameIsReplacedNeverWrittenThrough) {
    const fs::path target = dir_ / "elsewhere";
    std::ofstream(target) << "not ours";
    fs::create_symlink(target, file_);
    ASSERT_TRUE(WriteFileAtomically(file_, Bytes("new"), 0600));
    // Checked apart from the contents, because reading through a link would show "new" too if the
    // target had been overwritten.
    EXPECT_FALSE(fs::is_symlink(file_));
    EXPECT_EQ(ReadFile(file_), "new");
    EXPECT_EQ(ReadFile(target), "not ours");
}

}  // namespace
}  // namespace engine

/*
 * Checks how files are opened and read by path: a regular file, or a link to one, gives its text,
 * while whatever else stands there gives an error. Opens that might block run on another thread
 * under a 20 second limit, so that a hang shows as a failed test. The same refusal is then checked
 * one layer up, through ReadRegularFile and Resources::ReadFile, which put the path in front of
 * the reason.
 */
#include "engine/core/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>

#include "engine/core/resources.h"
#include "tests/support/temporary_folder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

class RegularFileTest : public ::testing::Test {
protected:
    const testing_support::TemporaryFolder dir_{"regular"};
};

// What may stand at a path the program reads, and what the reader answers. None may block.
TEST_F(RegularFileTest, OnlyRegularFilesAreReadAndNothingBlocks) {
    std::ofstream(dir_ / "plain") << "text";
    fs::create_symlink(dir_ / "plain", dir_ / "link");
    fs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    fs::create_symlink(dir_ / "fifo", dir_ / "link-to-fifo");
    fs::create_directory(dir_ / "folder");
    struct Case {
        const char* name;
        RegularFile::Status status;
        const char* error;
    };
    const Case cases[] = {
        {"plain", RegularFile::Status::Open, ""},
        {"link", RegularFile::Status::Open, ""},
        {"missing", RegularFile::Status::Missing, "No such file or directory"},
        {"dangling", RegularFile::Status::Missing, "No such file or directory"},
        {"fifo", RegularFile::Status::NotRegular, "is a FIFO"},
        {"link-to-fifo", RegularFile::Status::NotRegular, "is a FIFO"},
        {"folder", RegularFile::Status::NotRegular, "is a directory"},
        {"/dev/null", RegularFile::Status::NotRegular, "is a device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = c.name[0] == '/' ? fs::path(c.name) : dir_ / c.name;
        // Opened on its own thread because a plain open(2) of a FIFO for reading waits until some
        // process opens it for writing.
        auto opened = std::async(std::launch::async, [&] { return RegularFile::Open(path); });
        if (opened.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // The destructor of a future from std::async waits for its thread, so leaving the test
            // with the open still stuck would hang it for good. A writer on the FIFO releases the
            // reader; O_NONBLOCK keeps this open from blocking when nobody reads.
            const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);  // lets it go
            if (writer >= 0) ::close(writer);
            FAIL() << "the open blocked";
        }
        RegularFile f = opened.get();
        EXPECT_EQ(f.status(), c.status);
        EXPECT_EQ(f.error(), c.error);
        EXPECT_EQ(f.fd() >= 0, c.status == RegularFile::Status::Open);
        // Called for the refused paths as well: without an open file it must give no value, not an
        // empty text.
        const auto text = f.ReadAll(100);
        EXPECT_EQ(text.has_value(), c.status == RegularFile::Status::Open);
        if (text) EXPECT_EQ(*text, "text");
    }
}

TEST_F(RegularFileTest, AFileLargerThanTheLimitIsRefused) {
    std::ofstream(dir_ / "big") << std::string(5000, 'x');
    std::string error;
    EXPECT_EQ(ReadRegularFile(dir_ / "big", 5000, error), std::string(5000, 'x'));
    // The limit is inclusive: 5000 bytes pass at 5000 and fail at 4999.
    EXPECT_FALSE(ReadRegularFile(dir_ / "big", 4999, error));
    EXPECT_EQ(error, (dir_ / "big").string() + ": is larger than 4999 bytes");
}

// An asset that is a FIFO used to hang the load in open(2).
TEST_F(RegularFileTest, AnAssetThatIsAFifoIsAnErrorNotAHang) {
    ASSERT_EQ(::mkfifo((dir_ / "scene.json").c_str(), 0600), 0);
    std::string error;
    auto read = std::async(std::launch::async,
                           [&] { return Resources::ReadFile(dir_ / "scene.json", error); });
    if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        const int writer = ::open((dir_ / "scene.json").c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
        FAIL() << "the read blocked";
    }
    EXPECT_FALSE(read.get());
    EXPECT_EQ(error, (dir_ / "scene.json").string() + ": cannot be read (is a FIFO)");
}

}  // namespace
}  // namespace engine

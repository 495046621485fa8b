/*
 * Checks an on-disk cache of GPU program binaries through real files in a temporary folder. Each
 * test stores under a vertex and fragment source pair, then looks the pair up again, with the
 * driver string given to the constructor acting as a further part of the key. Between the two
 * steps a test may damage the file, store again or make the folder impossible to create. Failed
 * lookups must come back empty.
 */
#include "engine/render/program_binary_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "engine/core/log.h"
#include "tests/support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;
using engine::ProgramBinaryCache;

class ProgramBinaryCacheTest : public testing::Test {
protected:
    const testing_support::TemporaryFolder dir_{"program-cache"};
};

// The length is spelled out because the text holds a NUL: built from the bare literal, the string
// would stop after the 6 bytes of "binary" instead of keeping all 17.
const ProgramBinaryCache::Binary kBinary{0x875f, std::string("binary\0with\nbytes", 17)};

// A binary is found only for the sources and driver it was stored for, and only whole.
TEST_F(ProgramBinaryCacheTest, ABinaryIsFoundOnlyForWhatItWasMadeFrom) {
    struct Case {
        const char* name;
        std::function<void(ProgramBinaryCache& stored)> change;  // after the store
        const char* driver;
        const char* vertex;
        bool found;
    };
    // Builds a change that drops bytes from the file's end. The 30 used below exceeds the 17 bytes
    // of kBinary, so that cut takes more than the payload's length.
    const auto cut = [](std::size_t bytes) {
        return [bytes](ProgramBinaryCache& c) {
            const fs::path file = c.FileFor("vs", "fs");
            fs::resize_file(file, fs::file_size(file) - bytes);
        };
    };
    const Case cases[] = {
        {"the same", {}, "llvmpipe\n3.2", "vs", true},
        {"another driver version", {}, "llvmpipe\n3.3", "vs", false},
        {"another source", {}, "llvmpipe\n3.2", "vs2", false},
        {"cut short", cut(1), "llvmpipe\n3.2", "vs", false},
        {"cut into the header", cut(30), "llvmpipe\n3.2", "vs", false},
        {"emptied", [](ProgramBinaryCache& c) { fs::resize_file(c.FileFor("vs", "fs"), 0); },
         "llvmpipe\n3.2", "vs", false},
        {"a directory in its place",
         [](ProgramBinaryCache& c) {
             fs::remove(c.FileFor("vs", "fs"));
             fs::create_directory(c.FileFor("vs", "fs"));
         },
         "llvmpipe\n3.2", "vs", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder per case keeps one case's damaged file, or the directory put in its place, from
        // reaching the next.
        const fs::path sub = dir_ / c.name;
        ProgramBinaryCache stored(sub, "llvmpipe\n3.2");
        stored.Store("vs", "fs", kBinary);
        if (c.change) c.change(stored);
        // A second cache object does the lookup, so the answer has to come from the folder and not
        // from anything `stored` holds in memory.
        const auto found = ProgramBinaryCache(sub, c.driver).Find(c.vertex, "fs");
        ASSERT_EQ(found.has_value(), c.found);
        if (!found) continue;
        EXPECT_EQ(found->format, kBinary.format);
        EXPECT_EQ(found->bytes, kBinary.bytes);
    }
}

TEST_F(ProgramBinaryCacheTest, AStoreReplacesTheFileWholeAndPrivately) {
    ProgramBinaryCache cache(dir_ / "cache", "driver");
    cache.Store("vs", "fs", {1, "first"});
    cache.Store("vs", "fs", {2, "second, longer"});
    const auto found = cache.Find("vs", "fs");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->format, 2u);
    EXPECT_EQ(found->bytes, "second, longer");
    struct stat st {};
    ASSERT_EQ(::stat(cache.FileFor("vs", "fs").c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((dir_ / "cache").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_ / "cache"))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{cache.FileFor("vs", "fs").filename().string()})
        << "no temporary file is left";
}

// A cache that cannot be written says so once and costs nothing else.
TEST_F(ProgramBinaryCacheTest, AFolderThatCannotBeMadeIsLoggedOnce) {
    // A plain file as the parent makes creating the folder fail even for root, which permission
    // bits would not.
    std::ofstream(dir_ / "blocker") << "";
    ProgramBinaryCache cache(dir_ / "blocker" / "cache", "driver");
    engine::LogCapture capture;
    cache.Store("vs", "fs", kBinary);
    cache.Store("vs2", "fs", kBinary);
    EXPECT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.Count("ProgramBinaryCache: " + (dir_ / "blocker" / "cache").string()), 1);
    EXPECT_FALSE(cache.Find("vs", "fs"));
}

}  // namespace

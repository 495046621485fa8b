/*
 * Runs the built program as a separate process, with a script that asks for a screenshot, then
 * decodes the PNG it wrote and samples its pixels. This covers the whole way from drawing to file.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine/render/image_codec.h"
#include "tests/support/program.h"
#include "tests/support/temporary_folder.h"

namespace {

TEST(HeadlessScreenshot, ThePngDecodesToTheDrawnFrame) {
    const std::string bin = testing_support::OstrelleBinary();
    const testing_support::TemporaryFolder dir("shot");
    const std::string tmp = dir.string();
    // The unnamed stream is closed at the end of this statement, so the script is complete on disk
    // before the program starts.
    std::ofstream(tmp + "/s.jsonl") << "{\"frame\": 2, \"screenshot\": \"frame.png\"}\n";
    const std::string cmd = bin + " --headless --size 64x48 --data-dir " + tmp +
                            "/d --config-dir " + tmp +
                            "/c --assets " OSTRELLE_TEST_FIXTURES "/host/colour_assets --script " +
                            tmp + "/s.jsonl --out " + tmp + "/out 2>/dev/null";
    const int status = std::system(cmd.c_str());
    // An exit code means something only after a normal exit, not after a signal.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(tmp + "/out/frame.png", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    auto image = engine::ImageCodec::Decode(bytes);
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->width, 64);
    ASSERT_EQ(image->height, 48);
    // Four bytes a pixel, row by row: px(5, 23) starts at (23 * 64 + 5) * 4 = 5908.
    auto px = [&](int x, int y) { return &image->rgba[(static_cast<size_t>(y) * 64 + x) * 4]; };
    // Left half one colour, right half the other, on every row.
    for (int y : {0, 23, 47}) {
        EXPECT_EQ(px(5, y)[0], 0x33);
        EXPECT_EQ(px(5, y)[1], 0x66);
        EXPECT_EQ(px(5, y)[2], 0x99);
        EXPECT_EQ(px(58, y)[0], 0xCC);
        EXPECT_EQ(px(58, y)[1], 0x33);
        EXPECT_EQ(px(58, y)[2], 0x11);
        EXPECT_EQ(px(58, y)[3], 0xFF);
    }
}

}  // namespace

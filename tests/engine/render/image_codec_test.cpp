// Reduced decoding of pictures far larger than they are shown: the averages it keeps, the
// row order, the part it keeps, the sizes it refuses before decoding, and a cancel from
// another thread.
#include "engine/render/image_codec.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include "tests/support/capture_files.h"

namespace {

using engine::ImageCodec;
using engine::ImageInfo;
using engine::ReducedDecode;

// The extension picks OpenCV's encoder. PNG is lossless, so tests can compare exact values, while
// JPEG needs a tolerance or a comparison between two decodes of the same bytes. EXPECT does not
// stop the test, so a failed encode still returns the buffer and shows up again in the caller's
// checks.
std::vector<uint8_t> Encode(const std::string& ext, const cv::Mat& bgr) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(cv::imencode(ext, bgr, out));
    return out;
}

// Binary mode keeps line-ending bytes from being translated. A file that cannot be opened gives an
// empty vector, not an error.
std::vector<uint8_t> Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The callback ignores the picture's own size and captures both numbers by value, because it runs
// after this function has returned.
ReducedDecode AtLeast(int width, int height) {
    ReducedDecode how;
    how.minSize = [=](ImageInfo) { return ImageInfo{width, height}; };
    return how;
}

struct ReduceCase {
    const char* name;
    const char* ext;
    int minWidth, minHeight;
    // Expected size, rounded down. Asking for 90 x 60 from 400 x 200 gives ratios of 4.4 and 3.3;
    // the smaller, cut to 3, gives 133 x 66. Reducing by 4 would leave 50 rows, fewer than the 60
    // asked for.
    cv::Size reduced;
};

class ReducedDecodeTest : public ::testing::TestWithParam<ReduceCase> {};

TEST_P(ReducedDecodeTest, AveragesWholeBlocksTopRowFirst) {
    // 400 x 200: the top half black, the bottom half white, with a grey line (rows 98, 99)
    // at the end of the top half.
    cv::Mat picture(200, 400, CV_8UC3, cv::Scalar::all(0));
    picture.rowRange(100, 200).setTo(cv::Scalar::all(255));
    // Two of the four rows in one block are grey, so averaging gives (0 + 0 + 128 + 128) / 4 = 64.
    // Picking a single row instead would give 0 or 128.
    picture.rowRange(98, 100).setTo(cv::Scalar::all(128));
    const auto bytes = Encode(GetParam().ext, picture);
    std::vector<uint8_t> rgba;
    ImageInfo reduced, original;
    std::string error;
    // ASSERT stops here on failure, since the checks below index into the decoded pixels.
    ASSERT_TRUE(ImageCodec::DecodeReduced(bytes, AtLeast(GetParam().minWidth, GetParam().minHeight),
                                          rgba, reduced, &original, &error))
        << error;
    EXPECT_EQ(original.width, 400);
    EXPECT_EQ(original.height, 200);
    ASSERT_EQ(cv::Size(reduced.width, reduced.height), GetParam().reduced);
    // Four bytes per pixel with no padding between rows; the lookup below computes its offsets
    // from that.
    ASSERT_EQ(rgba.size(), size_t(reduced.width) * reduced.height * 4);
    const auto at = [&](int x, int y, int c) {
        return int(rgba[(size_t(y) * reduced.width + x) * 4 + c]);
    };
    // Each source row is one flat colour, so any column would do.
    const int x = reduced.width / 2;
    // The margin of 8 allows for JPEG loss; PNG goes through the same check.
    EXPECT_NEAR(at(x, 0, 0), 0, 8);                     // the top row first
    EXPECT_NEAR(at(x, reduced.height - 1, 0), 255, 8);  // the bottom last
    EXPECT_EQ(at(x, reduced.height - 1, 3), 255);       // opaque
    if (std::string(GetParam().ext) == ".png" && reduced.height == 50) {
        // Rows 96 to 99 make reduced row 24: two black rows and two grey ones.
        EXPECT_EQ(at(x, 24, 1), 64);
    }
}

// A minimum of 0 x 0 keeps the full size, and one larger than the picture does not enlarge it. The
// last JPEG case goes from 400 x 200 to 50 x 25 by eight, then to 12 x 6 by four, rounding down.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReducedDecodeTest,
    ::testing::Values(ReduceCase{"PngFullSize", ".png", 0, 0, {400, 200}},
                      ReduceCase{"PngByFour", ".png", 100, 50, {100, 50}},
                      ReduceCase{"PngByTheSmallerRatio", ".png", 90, 60, {133, 66}},
                      ReduceCase{"PngSmallerThanAsked", ".png", 800, 800, {400, 200}},
                      ReduceCase{"JpegByEightInTheDecoder", ".jpg", 50, 25, {50, 25}},
                      ReduceCase{"JpegByEightThenByFour", ".jpg", 12, 6, {12, 6}}),
    [](const auto& info) { return std::string(info.param.name); });

struct PartCase {
    const char* name;
    const char* ext;
    int minWidth, minHeight;
    // In pixels of the reduced picture, not of the file. It may reach past the edges or be empty.
    engine::ImageRect asked;
    cv::Rect kept;  // of the whole reduced picture
};

class ReducedPartTest : public ::testing::TestWithParam<PartCase> {};

// The part is the same pixels as that part of the whole reduced picture, whatever rows and
// columns lie before it in the file.
TEST_P(ReducedPartTest, KeepsThePixelsOfThatPartOfTheWholePicture) {
    cv::Mat picture(200, 400, CV_8UC3);
    // Noise makes neighbouring pixels differ, so a part shifted by a row or column would not
    // match. The upper bound is exclusive, giving values 0 to 255.
    cv::randu(picture, cv::Scalar::all(0), cv::Scalar::all(256));
    const auto bytes = Encode(GetParam().ext, picture);
    ReducedDecode how = AtLeast(GetParam().minWidth, GetParam().minHeight);
    std::vector<uint8_t> whole, part;
    ImageInfo wholeSize, partSize;
    ASSERT_TRUE(ImageCodec::DecodeReduced(bytes, how, whole, wholeSize));
    ImageInfo seen;
    // Only the part is added to the same settings, so both decodes reduce by the same amount. The
    // callback receives the reduced size, which is recorded to compare with the whole picture's.
    how.part = [&](ImageInfo reduced) {
        seen = reduced;
        return GetParam().asked;
    };
    ASSERT_TRUE(ImageCodec::DecodeReduced(bytes, how, part, partSize));
    EXPECT_EQ(seen.width, wholeSize.width);
    EXPECT_EQ(seen.height, wholeSize.height);
    const cv::Rect kept = GetParam().kept;
    ASSERT_EQ(cv::Size(partSize.width, partSize.height), kept.size());
    ASSERT_EQ(part.size(), size_t(kept.area()) * 4);
    // These matrices wrap the vectors' memory without copying, so the vectors must stay alive and
    // unresized while they are in use.
    const cv::Mat wholeMat(wholeSize.height, wholeSize.width, CV_8UC4, whole.data());
    const cv::Mat partMat(partSize.height, partSize.width, CV_8UC4, part.data());
    // The infinity norm is the largest difference in any channel, so 0 means every byte matches,
    // alpha included.
    EXPECT_EQ(cv::norm(partMat, wholeMat(kept), cv::NORM_INF), 0);
}

// In the clipped case, x from -5 to 195 becomes 0 to 100 and y from 40 to 70 becomes 40 to 50,
// leaving 100 x 10. A rectangle of zero width keeps the whole picture.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReducedPartTest,
    ::testing::Values(
        PartCase{"PngCentre", ".png", 0, 0, {150, 0, 100, 200}, {150, 0, 100, 200}},
        PartCase{"PngReducedByFour", ".png", 100, 50, {37, 10, 26, 30}, {37, 10, 26, 30}},
        PartCase{"PngClippedToThePicture", ".png", 100, 50, {-5, 40, 200, 30}, {0, 40, 100, 10}},
        PartCase{"PngEmptyKeepsAll", ".png", 100, 50, {20, 20, 0, 5}, {0, 0, 100, 50}},
        PartCase{"JpegReducedInTheDecoderAndByFour", ".jpg", 12, 6, {3, 1, 5, 4}, {3, 1, 5, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReducedDecode, RefusesHugeSizesFromTheHeaderAlone) {
    testing_support::CaptureFiles files;
    struct Case {
        uint32_t width, height;
        bool refused;
    };
    // 70000 x 16 is only 1.12 million pixels, so it is refused for its long side and not for its
    // area.
    for (const Case c : {Case{40000, 40000, true}, Case{70000, 16, true}, Case{16, 16, false}}) {
        const auto bytes = Bytes(files.PngClaiming("claim.png", c.width, c.height));
        std::vector<uint8_t> rgba;
        ImageInfo reduced;
        // Declared inside the loop so that one case's message cannot satisfy the next. The check
        // below uses rfind with position 0, which matches only at the start of the text.
        std::string error;
        EXPECT_FALSE(ImageCodec::DecodeReduced(bytes, {}, rgba, reduced, nullptr, &error));
        // A refused size says so; a small one fails on its missing pixel data instead.
        EXPECT_EQ(error.rfind("image too large", 0) == 0, c.refused) << c.width << " " << error;
    }
}

TEST(ReducedDecode, StopsWhenCancelled) {
    const auto bytes = Encode(".png", cv::Mat(64, 64, CV_8UC3, cv::Scalar::all(9)));
    // Set before decoding starts, so the result does not depend on timing. The settings hold only
    // its address, so it must outlive the decode.
    std::atomic<bool> cancel{true};
    ReducedDecode how;
    how.cancel = &cancel;
    std::vector<uint8_t> rgba;
    ImageInfo reduced;
    std::string error;
    EXPECT_FALSE(ImageCodec::DecodeReduced(bytes, how, rgba, reduced, nullptr, &error));
    EXPECT_NE(error.find("cancelled"), std::string::npos) << error;
}

TEST(ReducedDecode, TruncatedDataIsAnErrorNotACrash) {
    auto bytes = Encode(".png", cv::Mat(64, 64, CV_8UC3, cv::Scalar(1, 2, 3)));
    // The beginning of the file stays as encoded and the rest is gone, so the decoder runs out of
    // data and has to report it through the error text.
    bytes.resize(bytes.size() / 2);
    std::vector<uint8_t> rgba;
    ImageInfo reduced;
    std::string error;
    EXPECT_FALSE(ImageCodec::DecodeReduced(bytes, {}, rgba, reduced, nullptr, &error));
    EXPECT_NE(error.find("could not be decoded"), std::string::npos) << error;
}

}  // namespace

// Texture2D::LoadFrame without a device: the row order of the CPU copy, and frames that do
// not fit.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "engine/core/log.h"
#include "engine/render/half_size_picture.h"
#include "engine/render/texture2d.h"

namespace {

TEST(Texture2DFrameTest, RowsAreReversedIntoTheReadableCopy) {
    // Small frames, frames larger than the caches (streamed), and large rows that are not
    // whole 64-byte blocks.
    for (const cv::Size size : {cv::Size(2, 3), cv::Size(1920, 1080), cv::Size(1921, 1080)}) {
        cv::Mat frame(size, CV_8UC4);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                frame.at<cv::Vec4b>(y, x) = cv::Vec4b(uchar(y), uchar(y >> 8), uchar(x), 255);
        engine::Texture2D texture(size.width, size.height);
        ASSERT_TRUE(texture.LoadFrame(frame));
        const cv::Mat copy(size, CV_8UC4, const_cast<uint8_t*>(texture.GetRawTextureData().data()));
        cv::Mat upright;
        cv::flip(copy, upright, 0);
        EXPECT_EQ(cv::norm(upright, frame, cv::NORM_INF), 0) << size;
    }
}

TEST(Texture2DFrameTest, AFrameThatDoesNotFitIsRefusedAndLeavesThePixels) {
    struct Case {
        cv::Mat frame;
        engine::TextureFormat format;
    } cases[] = {{cv::Mat(3, 3, CV_8UC4, cv::Scalar::all(9)), engine::TextureFormat::RGBA32},
                 {cv::Mat(3, 2, CV_8UC3, cv::Scalar::all(9)), engine::TextureFormat::RGBA32},
                 {cv::Mat(), engine::TextureFormat::RGBA32},
                 {cv::Mat(3, 2, CV_8UC4, cv::Scalar::all(9)), engine::TextureFormat::RGB24}};
    for (const auto& c : cases) {
        engine::Texture2D texture(2, 3, c.format);
        engine::LogCapture log;
        EXPECT_FALSE(texture.LoadFrame(c.frame));
        EXPECT_EQ(log.Count("Texture2D::LoadFrame(): "), 1);
        for (uint8_t b : texture.GetRawTextureData()) ASSERT_EQ(b, 0);
    }
}

// Without a GPU to scale it up, a half-size frame is scaled up into the CPU copy; a frame
// that is not half the texture, or a texture with an odd side, is refused.
TEST(Texture2DFrameTest, AHalfSizeFrameWithoutAGpuIsScaledUpAndOneThatIsNotHalfIsRefused) {
    cv::Mat small(3, 2, CV_8UC4);
    cv::randu(small, cv::Scalar::all(0), cv::Scalar::all(256));
    engine::Texture2D texture(4, 6);
    ASSERT_TRUE(texture.LoadHalfSizeFrame(small));
    cv::Mat full(6, 4, CV_8UC4), upright;
    std::vector<uint16_t> row;
    engine::ScaleUpHalfSize(small, full, 0, 6, row);
    cv::flip(cv::Mat(6, 4, CV_8UC4, const_cast<uint8_t*>(texture.GetRawTextureData().data())),
             upright, 0);
    EXPECT_EQ(cv::norm(upright, full, cv::NORM_INF), 0);

    struct Case {
        int width, height;
        cv::Mat frame;
    } cases[] = {{4, 6, cv::Mat(6, 4, CV_8UC4, cv::Scalar::all(9))},  // whole, not half
                 {5, 6, cv::Mat(3, 3, CV_8UC4, cv::Scalar::all(9))},  // an odd side
                 {4, 6, cv::Mat(3, 2, CV_8UC3, cv::Scalar::all(9))}};
    for (const auto& c : cases) {
        engine::Texture2D refusing(c.width, c.height);
        engine::LogCapture log;
        EXPECT_FALSE(refusing.LoadHalfSizeFrame(c.frame));
        EXPECT_EQ(log.Count("Texture2D::LoadHalfSizeFrame(): "), 1);
        for (uint8_t b : refusing.GetRawTextureData()) ASSERT_EQ(b, 0);
    }
}

}  // namespace

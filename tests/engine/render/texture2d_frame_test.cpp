// Texture2D::LoadFrame without a device: the row order of the CPU copy, and frames that do
// not fit.
#include <gtest/gtest.h>

#include <opencv2/core/mat.hpp>

#include "engine/core/log.h"
#include "engine/render/texture2d.h"

namespace {

TEST(Texture2DFrameTest, RowsAreReversedIntoTheReadableCopy) {
    cv::Mat frame(3, 2, CV_8UC4);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            frame.at<cv::Vec4b>(y, x) = cv::Vec4b(uchar(10 * y), uchar(x), 7, 255);
    engine::Texture2D texture(2, 3);
    ASSERT_TRUE(texture.LoadFrame(frame));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(engine::Color32(texture.GetPixel(x, 2 - y)),
                      engine::Color32(uchar(10 * y), uchar(x), 7, 255));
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

}  // namespace

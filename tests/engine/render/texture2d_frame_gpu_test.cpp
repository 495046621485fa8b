// A camera frame (rows top-first) loaded into a texture stands upright on screen, goes into
// the same GPU texture every time and leaves the texture readable, also when only the GPU
// holds it.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <vector>

#include "engine/render/half_size_picture.h"
#include "engine/render/texture2d.h"
#include "tests/engine/render/gpu_test_context.h"

namespace render_test {
namespace {

using engine::Color32;

/// An RGBA frame, red in its top half and blue in its bottom half.
cv::Mat RedOverBlue(int width, int height) {
    cv::Mat frame(height, width, CV_8UC4, cv::Scalar(0, 0, 255, 255));
    frame.rowRange(0, height / 2).setTo(cv::Scalar(255, 0, 0, 255));
    return frame;
}

TEST_F(GpuTest, ALoadedFrameStandsUprightOnScreen) {
    auto texture = std::make_shared<engine::Texture2D>(8, 8);
    texture->filterMode = engine::FilterMode::Point;
    engine::Material m("unlit_texture");
    m.SetMainTexture(texture);
    texture->Apply();
    const engine::TextureHandle handle = texture->GetNativeTexture();

    ASSERT_TRUE(texture->LoadFrame(RedOverBlue(8, 8)));
    DrawRect(m, engine::Rect(0, 0, kSize, kSize));
    EXPECT_EQ(PixelAt(kSize / 2, kSize - 4), Color32(255, 0, 0, 255));  // top of the screen
    EXPECT_EQ(PixelAt(kSize / 2, 4), Color32(0, 0, 255, 255));          // bottom
    // Readable: the CPU copy holds the frame bottom row first.
    EXPECT_EQ(texture->GetPixel(0, 7), engine::Color(1, 0, 0, 1));
    EXPECT_EQ(texture->GetPixel(0, 0), engine::Color(0, 0, 1, 1));

    // The next frame goes into the same texture, with no mipmaps.
    cv::Mat green(8, 8, CV_8UC4, cv::Scalar(0, 255, 0, 255));
    ASSERT_TRUE(texture->LoadFrame(green));
    DrawRect(m, engine::Rect(0, 0, kSize, kSize));
    EXPECT_EQ(PixelAt(kSize / 2, kSize - 4), Color32(0, 255, 0, 255));
    EXPECT_EQ(texture->GetNativeTexture(), handle);
    EXPECT_FALSE(texture->hasMipmaps());
}

// Frames after the first go to the GPU only: no CPU copy is kept, yet a read fetches the
// picture back upright, a frame that is a part of a wider picture (rows further apart) comes
// out whole, and an edit after it starts from the frame shown.
TEST_F(GpuTest, AFrameOnTheGpuOnlyReadsBackUprightAndTakesEdits) {
    auto texture = std::make_shared<engine::Texture2D>(8, 8);
    texture->filterMode = engine::FilterMode::Point;
    engine::Material m("unlit_texture");
    m.SetMainTexture(texture);
    ASSERT_TRUE(texture->LoadFrame(cv::Mat(8, 8, CV_8UC4, cv::Scalar(0, 255, 0, 255))));

    cv::Mat wide(8, 12, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    RedOverBlue(8, 8).copyTo(wide.colRange(2, 10));
    ASSERT_TRUE(texture->LoadFrame(wide.colRange(2, 10)));
    EXPECT_FALSE(texture->holdsPixels());
    DrawRect(m, engine::Rect(0, 0, kSize, kSize));
    EXPECT_EQ(PixelAt(2, kSize - 4), Color32(255, 0, 0, 255));
    EXPECT_EQ(PixelAt(kSize - 2, 4), Color32(0, 0, 255, 255));

    EXPECT_TRUE(texture->isReadable());
    EXPECT_EQ(texture->GetPixel(7, 7), engine::Color(1, 0, 0, 1));
    EXPECT_EQ(texture->GetPixel(0, 0), engine::Color(0, 0, 1, 1));

    ASSERT_TRUE(texture->LoadFrame(RedOverBlue(8, 8)));
    texture->SetPixel(0, 0, engine::Color(1, 1, 1, 1));
    texture->Apply();
    DrawRect(m, engine::Rect(0, 0, kSize, kSize));
    EXPECT_EQ(PixelAt(1, 1), Color32(255, 255, 255, 255));      // the edited pixel
    EXPECT_EQ(PixelAt(kSize - 2, 4), Color32(0, 0, 255, 255));  // the frame around it
    EXPECT_EQ(PixelAt(kSize / 2, kSize - 4), Color32(255, 0, 0, 255));
}

// Pixels uploaded for an owner that keeps them (a glyph atlas page, alpha only) leave no
// CPU copy; a read fetches them back as they were given, and a wrong length changes nothing.
TEST_F(GpuTest, RawPixelsOnTheGpuOnlyReadBackAsGiven) {
    auto texture = std::make_shared<engine::Texture2D>(4, 2, engine::TextureFormat::Alpha8);
    const std::vector<uint8_t> alpha = {0, 10, 20, 30, 200, 210, 220, 255};
    ASSERT_TRUE(texture->UploadRawTextureData(alpha));
    EXPECT_FALSE(texture->holdsPixels());
    EXPECT_TRUE(texture->isOnCurrentDevice());

    EXPECT_FALSE(texture->UploadRawTextureData(std::vector<uint8_t>(3, 0)));
    const auto back = texture->GetRawTextureData();
    EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.end()), alpha);
}

// A frame taken at half size is stored so: drawn at the texture's size, the GPU's sampling
// shows what the CPU's scale-up makes (which a read returns, upright), the texture keeps its
// size and GPU texture, and a full-size frame after it is stored whole again.
TEST_F(GpuTest, AHalfSizeFrameIsScaledUpByTheSamplingAndByAReadAlike) {
    auto texture = std::make_shared<engine::Texture2D>(kSize, kSize);
    engine::Material m("unlit_texture");
    m.SetMainTexture(texture);
    cv::Mat small(kSize / 2, kSize / 2, CV_8UC4);
    cv::randu(small, cv::Scalar::all(0), cv::Scalar::all(256));
    // Opaque, so that no blending is in the way.
    for (int y = 0; y < small.rows; ++y)
        for (int x = 0; x < small.cols; ++x) small.at<cv::Vec4b>(y, x)[3] = 255;
    cv::Mat full(kSize, kSize, CV_8UC4);
    std::vector<uint16_t> row;
    engine::ScaleUpHalfSize(small, full, 0, kSize, row);

    for (int round = 0; round < 2; ++round) {  // a first frame makes the GPU texture
        ASSERT_TRUE(texture->LoadHalfSizeFrame(small));
        EXPECT_FALSE(texture->holdsPixels());
        EXPECT_EQ(texture->width(), kSize);
        DrawRect(m, engine::Rect(0, 0, kSize, kSize));
        const std::vector<uint8_t> shown = device().ReadPixels({0, 0, kSize, kSize});
        cv::Mat screen;
        cv::flip(cv::Mat(kSize, kSize, CV_8UC4, const_cast<uint8_t*>(shown.data())), screen, 0);
        // The GPU rounds its weights its own way: a step or two of 255.
        EXPECT_LE(cv::norm(screen, full, cv::NORM_INF), 2) << "round " << round;
    }
    const engine::TextureHandle handle = texture->GetNativeTexture();
    const cv::Mat copy(kSize, kSize, CV_8UC4,
                       const_cast<uint8_t*>(texture->GetRawTextureData().data()));
    cv::Mat upright;
    cv::flip(copy, upright, 0);
    EXPECT_EQ(cv::norm(upright, full, cv::NORM_INF), 0);

    texture->filterMode = engine::FilterMode::Point;
    ASSERT_TRUE(texture->LoadFrame(RedOverBlue(kSize, kSize)));
    ASSERT_TRUE(texture->LoadFrame(RedOverBlue(kSize, kSize)));
    DrawRect(m, engine::Rect(0, 0, kSize, kSize));
    EXPECT_EQ(PixelAt(1, kSize - 2), Color32(255, 0, 0, 255));
    EXPECT_EQ(PixelAt(kSize - 2, 1), Color32(0, 0, 255, 255));
    EXPECT_EQ(texture->GetPixel(kSize - 1, 0), engine::Color(0, 0, 1, 1));
    EXPECT_EQ(texture->GetNativeTexture(), handle);
}

}  // namespace
}  // namespace render_test

// The live feed drawn: the camera scene's quad fills a portrait screen with the picture
// upright, its sides cut, through the frame renderer on an offscreen context.
#include <gtest/gtest.h>

#include "app/core/global_script.h"
#include "app/screens/camera/open_cv_test.h"
#include "engine/frame/frame_renderer.h"
#include "engine/render/egl_offscreen_context.h"
#include "engine/render/graphics_device.h"
#include "tests/app/screens/camera/camera_feed_scene.h"
#include "tests/support/capture_files.h"
#include "tests/support/test_host.h"

namespace {

TEST(FeedGpuTest, ThePictureFillsTheScreenUprightWithItsSidesCut) {
    constexpr int kWidth = 90, kHeight = 160;  // portrait, 9:16
    auto context = engine::EglOffscreenContext::Create(kWidth, kHeight);
    ASSERT_TRUE(context) << "no offscreen GLES 3 context";
    context->MakeCurrent();
    context->device().ResizeScreen(kWidth, kHeight);

    // A portrait picture wider than the screen's aspect: red top, blue bottom, green sides.
    testing_support::CaptureFiles files;
    cv::Mat picture(320, 240, CV_8UC3, cv::Scalar(255, 0, 0));
    picture.rowRange(0, 160).setTo(cv::Scalar(0, 0, 255));
    picture.colRange(0, 20).setTo(cv::Scalar(0, 255, 0));
    picture.colRange(220, 240).setTo(cv::Scalar(0, 255, 0));
    testing_support::TestHostOptions o;
    o.camera = "file:" + files.Image("frame.png", picture).string();
    o.width = kWidth;
    o.height = kHeight;
    testing_support::TestHost host(o);
    engine::FrameRenderer::Install(host.world());
    GlobalScript::Instance();
    ASSERT_TRUE(testing_support::LoadCameraFeedScene(host.world()));
    auto* feed = engine::SceneObject::Find("Feed")->GetComponent<OpenCVTest>();
    ASSERT_TRUE(host.RunUntil([&] { return feed->IsInitialized(); }, 10));
    host.Step();

    auto& device = context->device();
    device.BeginTarget({});
    auto at = [&](int x, int y) {
        const auto p = device.ReadPixels({x, y, 1, 1});
        return engine::Color32(p[0], p[1], p[2], p[3]);
    };
    // The frame's 320 rows fill the 160 screen rows; 180 of its 240 columns show. (The
    // bottom rows hold the banner's placeholder.)
    EXPECT_EQ(at(kWidth / 2, kHeight - 5), engine::Color32(255, 0, 0, 255));
    EXPECT_EQ(at(kWidth / 2, kHeight / 2 + 3), engine::Color32(255, 0, 0, 255));
    EXPECT_EQ(at(kWidth / 2, kHeight / 2 - 3), engine::Color32(0, 0, 255, 255));
    EXPECT_EQ(at(kWidth / 2, kHeight / 4), engine::Color32(0, 0, 255, 255));
    EXPECT_EQ(at(2, kHeight - 5), engine::Color32(255, 0, 0, 255));  // the green sides are cut
    EXPECT_EQ(at(kWidth - 3, kHeight / 4), engine::Color32(0, 0, 255, 255));
    engine::GraphicsDevice::SetCurrent(nullptr);
}

}  // namespace

// The capture component over a camera whose pictures go straight to the GPU (the browser's),
// with a stand-in for the page: "auto" takes it with no synthetic camera behind it, a picture
// is new only when the camera counted one, the frame has the camera's size, and each new
// frame is uploaded by the camera into the texture.
#include <gtest/gtest.h>

#include <memory>

#include "engine/capture/camera_capture.h"
#include "engine/capture/direct_camera.h"
#include "engine/render/texture2d.h"
#include "tests/support/test_host.h"

namespace {

using engine::CameraCapture;
using ErrorCode = engine::CameraCapture::ErrorCode;

/// What the page would say, set by the test; what the capture asked of it, for the test.
struct PageStandIn {
    engine::DirectCamera::State state;
    int starts = 0, stops = 0;
    std::vector<uint32_t> uploads;  // the texture handles written
};

class StandInCamera : public engine::DirectCamera {
public:
    explicit StandInCamera(PageStandIn& page) : page_(page) {}
    void Start() override { ++page_.starts; }
    void Stop() override { ++page_.stops; }
    State Poll() override { return page_.state; }
    bool Upload(engine::TextureHandle texture) override {
        page_.uploads.push_back(texture.id);
        return true;
    }
    std::string description() const override { return "the stand-in camera"; }

private:
    PageStandIn& page_;
};

class DirectCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::TestHostOptions o;
        o.openStore = false;
        host = std::make_unique<testing_support::TestHost>(o);
        CameraCapture::SetDirectCameraFactory([this](const engine::CaptureRequest&) {
            return std::make_unique<StandInCamera>(page);
        });
        capture = host->MakeObject("Feed")->AddComponent<CameraCapture>();
        capture->onInitialized.AddListener([this] { ++initialized; });
        capture->onErrorOccurred.AddListener([this](ErrorCode c) { errors.push_back(c); });
        capture->Initialize();
    }
    void TearDown() override { host.reset(); }

    void Open(int width, int height) {
        page.state.open = true;
        page.state.width = width;
        page.state.height = height;
    }

    PageStandIn page;
    std::unique_ptr<testing_support::TestHost> host;
    CameraCapture* capture = nullptr;
    int initialized = 0;
    std::vector<ErrorCode> errors;
};

TEST_F(DirectCameraTest, AFrameIsNewOnlyWhenTheCameraCountedAPicture) {
    EXPECT_EQ(page.starts, 1);
    host->Step(5);  // the person has not answered yet: nothing happens, no synthetic camera
    EXPECT_EQ(initialized, 0);
    EXPECT_TRUE(capture->GetMat().empty());
    Open(270, 480);
    host->Step(3);  // running, no picture yet
    EXPECT_EQ(initialized, 0);

    page.state.pictures = 1;
    host->Step();
    EXPECT_EQ(initialized, 1);
    EXPECT_TRUE(capture->DidUpdateThisFrame());
    EXPECT_EQ(capture->GetMat().cols, 270);
    EXPECT_EQ(capture->GetMat().rows, 480);
    EXPECT_EQ(capture->GetMat().type(), CV_8UC4);
    host->Step();
    EXPECT_FALSE(capture->DidUpdateThisFrame()) << "no new picture, no new frame";
    page.state.pictures = 3;  // two came between frames: one new frame
    host->Step();
    EXPECT_TRUE(capture->DidUpdateThisFrame());
    host->Step();
    EXPECT_FALSE(capture->DidUpdateThisFrame());
    EXPECT_TRUE(errors.empty());
}

TEST_F(DirectCameraTest, TheFrameGoesIntoTheTextureThroughTheCamera) {
    Open(270, 480);
    page.state.pictures = 1;
    host->Step();
    engine::Texture2D texture(270, 480);
    ASSERT_TRUE(capture->CopyFrameTo(texture));
    ASSERT_EQ(page.uploads.size(), 1u);
    EXPECT_EQ(page.uploads[0], texture.GetNativeTexture().id);

    engine::Texture2D other(480, 270);  // a texture of another size is not written
    EXPECT_FALSE(capture->CopyFrameTo(other));
    EXPECT_EQ(page.uploads.size(), 1u);
}

TEST_F(DirectCameraTest, PausedTheLastFrameStaysAndPlayingTakesTheNextPicture) {
    Open(480, 270);
    page.state.pictures = 1;
    host->Step();
    capture->Pause();
    page.state.pictures = 2;
    host->Step(3);
    EXPECT_FALSE(capture->DidUpdateThisFrame());
    capture->Play();
    host->Step();
    EXPECT_TRUE(capture->DidUpdateThisFrame());
}

TEST_F(DirectCameraTest, AFailureIsTheCamerasCodeAndTheCameraIsLetGo) {
    page.state.error = engine::CaptureError{ErrorCode::NoCameraDevice, "denied"};
    host->Step();
    ASSERT_EQ(errors, std::vector<ErrorCode>{ErrorCode::NoCameraDevice});
    EXPECT_EQ(initialized, 0);
    EXPECT_TRUE(capture->GetMat().empty()) << "no synthetic camera stands in";
    EXPECT_GE(page.stops, 1);
    host->Step(3);
    EXPECT_EQ(errors.size(), 1u) << "said once";
}

}  // namespace

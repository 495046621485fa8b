// The synthetic camera and the virtual camera turn alike: in the same frame, for the same
// attitude, the picture is rendered with the rotation the camera controller gives arCamera,
// so the picture's horizon and the 3D scene's horizon agree.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "app/screens/camera/camera_controller.h"
#include "engine/capture/camera_capture.h"
#include "engine/capture/synthetic_camera.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/texture2d.h"
#include "tests/support/test_host.h"

namespace {

using engine::Quaternion;
using engine::Vector3;

// Two perpendicular axes fix a rotation completely. Comparing the turned axes instead of the
// components accepts q and -q, which are the same turn.
void ExpectSameTurn(const Quaternion& a, const Quaternion& b) {
    for (const Vector3 axis : {Vector3(0, 0, 1), Vector3(0, 1, 0)}) {
        const Vector3 u = a * axis, v = b * axis;
        EXPECT_NEAR(u.x, v.x, 1e-5f);
        EXPECT_NEAR(u.y, v.y, 1e-5f);
        EXPECT_NEAR(u.z, v.z, 1e-5f);
    }
}

TEST(SyntheticViewTest, ThePictureIsRenderedWithTheVirtualCamerasRotationOfTheSameFrame) {
    testing_support::TestHostOptions o;
    o.openStore = false;
    testing_support::TestHost host(o);
    engine::SceneObject* ar = host.MakeObject("AR Camera");
    ar->AddComponent<engine::Camera>();
    ar->AddComponent<CameraController>();
    auto* capture = host.MakeObject("Feed")->AddComponent<engine::CameraCapture>();
    engine::CameraCapture::SetSource("synthetic");
    capture->Initialize();
    host.Step();

    const engine::SyntheticCamera reference(720, 1280);
    long long frame = 1;
    cv::Mat expected;
    for (const Quaternion& attitude :
         {Quaternion::AngleAxis(90, {1, 0, 0}), Quaternion::AngleAxis(105, {1, 0, 0}),
          Quaternion::AngleAxis(-40, {0, 0, 1}) * Quaternion::AngleAxis(80, {1, 0, 0}) *
              Quaternion::AngleAxis(15, {0, 0, 1}),
          Quaternion(0.1f, -0.7f, 0.2f, 0.677f).normalized()}) {
        host.SetAttitude(attitude);
        host.Step();
        ExpectSameTurn(ar->transform()->localRotation(),
                       engine::SyntheticCamera::ViewRotation(attitude));
        ExpectSameTurn(CameraController::RotationForAttitude(attitude),
                       engine::SyntheticCamera::ViewRotation(attitude));
        reference.Render(attitude, frame++, expected);
        // The texture is given the picture at half size; it reads back whole.
        engine::Texture2D texture(720, 1280);
        ASSERT_TRUE(capture->CopyFrameTo(texture));
        cv::Mat upright;
        cv::flip(
            cv::Mat(1280, 720, CV_8UC4, const_cast<uint8_t*>(texture.GetRawTextureData().data())),
            upright, 0);
        EXPECT_EQ(cv::norm(upright, expected, cv::NORM_INF), 0);
        EXPECT_EQ(capture->GetFrameSize(), cv::Size(720, 1280));
        EXPECT_EQ(cv::norm(capture->GetMat(), expected, cv::NORM_INF), 0);
    }
    engine::CameraCapture::ResetSettings();
}

}  // namespace

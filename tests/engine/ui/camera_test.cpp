/*
 * Checks how Camera maps between world, viewport and screen space, how it builds rays and its view
 * matrix, and which camera counts as main. The fixture gives each test a camera on a moved and
 * turned object, and the expected numbers rest on a 720 by 1280 screen. Screen points carry pixels
 * in x and y and the distance along the camera's forward axis in z.
 */
#include "engine/render/camera.h"

#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/platform/screen.h"
#include "tests/support/test_host.h"

using namespace engine;

namespace {

void ExpectNear(Vector3 a, Vector3 b, float tol, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_unique<testing_support::TestHost>();
        object = SceneObject::Create("Camera");
        camera = object->AddComponent<Camera>();
        // A turned camera away from the origin, so no convention hides behind an identity.
        object->transform()->SetPosition({3, -2, 5});
        object->transform()->SetEulerAngles({10, 30, 5});
    }
    std::unique_ptr<testing_support::TestHost> host;
    SceneObject* object = nullptr;
    Camera* camera = nullptr;
};

TEST_F(CameraTest, ScreenAndWorldRoundTripInBothProjections) {
    for (bool ortho : {false, true}) {
        camera->orthographic = ortho;
        // The centre, two opposite corners and an off-centre point, at depths from 0.5 to 250. The
        // depth has to survive the trip too, since z is compared along with the pixels.
        const Vector3 screens[] = {{0, 0, 1}, {360, 640, 10}, {719, 1279, 250}, {100, 1000, 0.5f}};
        for (Vector3 s : screens) {
            const Vector3 world = camera->ScreenToWorldPoint(s);
            ExpectNear(camera->WorldToScreenPoint(world), s, 2e-2f,
                       ortho ? "orthographic" : "perspective");
        }
        const Vector3 world{4, 1, 40};
        ExpectNear(camera->ViewportToWorldPoint(camera->WorldToViewportPoint(world)), world, 1e-3f,
                   "viewport round trip");
    }
}

TEST_F(CameraTest, RayThroughTheScreenCentreIsTheForwardAxis) {
    // Half of 720 by 1280, where the ray has no sideways or upward lean.
    const Ray ray = camera->ScreenPointToRay({360, 640, 0});
    const Vector3 forward = object->transform()->forward();
    ExpectNear(ray.direction, forward, 1e-4f, "direction");
    const Vector3 offset = ray.origin - object->transform()->position();
    ExpectNear(offset, forward * camera->nearClipPlane, 1e-4f, "starts on the near plane");
    const Ray corner = camera->ScreenPointToRay({0, 0, 0});
    EXPECT_LT(Vector3::Dot(corner.direction, object->transform()->right()), 0)
        << "the bottom-left ray leans left";
    EXPECT_LT(Vector3::Dot(corner.direction, object->transform()->up()), 0) << "and down";
}

TEST_F(CameraTest, ViewMatrixLooksDownPlusZInTheWorld) {
    const Vector3 ahead = object->transform()->position() + object->transform()->forward() * 7;
    // Seven units ahead is -7 in view space but a positive depth of 7 in screen space, so the sign
    // must flip between the two.
    const Vector3 view = camera->worldToCameraMatrix().MultiplyPoint3x4(ahead);
    ExpectNear(view, {0, 0, -7}, 1e-4f, "GL view space looks down -z");
    EXPECT_NEAR(camera->WorldToScreenPoint(ahead).z, 7, 1e-4f);
}

TEST_F(CameraTest, OrthographicSizeIsHalfTheViewHeight) {
    // Undoing the fixture's pose lets the expected points be written out by hand.
    object->transform()->SetPosition({0, 0, 0});
    object->transform()->SetRotation(Quaternion::identity());
    camera->orthographic = true;
    camera->orthographicSize = 4;
    ExpectNear(camera->ViewportToWorldPoint({0.5f, 1, 10}), {0, 4, 10}, 1e-4f, "top edge");
    // Half the height is 4, so half the width is 4 * 720 / 1280 = 2.25.
    ExpectNear(camera->ViewportToWorldPoint({1, 0.5f, 10}), {4 * 720.0f / 1280.0f, 0, 10}, 1e-4f,
               "right edge");
    camera->SetAspect(2);
    // With an aspect of 2 the half width becomes 4 * 2 = 8, whatever the screen's shape.
    ExpectNear(camera->ViewportToWorldPoint({1, 0.5f, 10}), {8, 0, 10}, 1e-4f, "a set aspect wins");
    const Ray r = camera->ScreenPointToRay({0, 0, 0});
    ExpectNear(r.direction, {0, 0, 1}, 1e-5f, "orthographic rays are parallel");
}

TEST_F(CameraTest, ViewportRectAndTargetGivePixelSizes) {
    camera->rect = {0.5f, 0, 0.5f, 0.5f};
    EXPECT_EQ(camera->pixelWidth(), 360);
    EXPECT_EQ(camera->pixelHeight(), 640);
    // Width and height are both halved, so the ratio stays at 0.5625.
    EXPECT_FLOAT_EQ(camera->aspect(), 360.0f / 640.0f);
    // The view starts at x = 360 and is 360 wide, so its centre is 360 + 180 = 540; vertically it
    // is 640 / 2 = 320.
    const Vector3 s = camera->WorldToScreenPoint(object->transform()->position() +
                                                 object->transform()->forward());
    EXPECT_NEAR(s.x, 540, 1e-2f) << "the centre of the right half";
    EXPECT_NEAR(s.y, 320, 1e-2f);
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
    host->Step();
    EXPECT_EQ(Camera::main(), nullptr) << "untagged";
    SceneObject* second = SceneObject::Create("Second");
    second->SetTag("MainCamera");
    auto* other = second->AddComponent<Camera>();
    // Tagged after the second camera, yet expected first: the order of tagging does not count.
    object->SetTag("MainCamera");
    EXPECT_EQ(Camera::main(), camera);
    camera->SetEnabled(false);
    EXPECT_EQ(Camera::main(), other);
    object->SetActive(false);
    // The component is enabled again while its object stays inactive, which tests the two switches
    // apart.
    camera->SetEnabled(true);
    EXPECT_EQ(Camera::main(), other) << "an inactive object's camera does not count";
    EXPECT_EQ(Camera::allCameras(), std::vector<Camera*>{other});
    object->SetActive(true);
    // The first camera returns to the front although it was switched on last.
    EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{camera, other})) << "wake order";
}

}  // namespace

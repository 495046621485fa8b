/*
 * Checks how heading, tilt and roll turns change a device attitude, and the gravity vector that
 * goes with it. An attitude quaternion is hard to judge by its numbers, so the tests convert it to
 * the rotation of the scene camera, take that camera's axes and compare headings and pitches in
 * degrees. The conversion is a local copy of the camera controller's mapping, and the first test
 * ties the two together; if it fails, the view-based results below say nothing about the real
 * camera. Gravity is compared directly, in the device's own axes.
 */
#include "engine/host/device_attitude.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/screens/camera/camera_controller.h"

using engine::DeviceAttitude;
using engine::Quaternion;
using engine::Vector3;

namespace {

// Degrees times this give radians; radians divided by it give degrees, as View does.
constexpr float kDeg = 3.14159265f / 180.0f;

/// The virtual camera's local rotation for an attitude: mirrored into the scene's y-up frame
/// and pre-rotated by 90 degrees about x.
Quaternion CameraRotation(const Quaternion& a) {
    // sqrt(0.5) is both sin 45° and cos 45°, so (h, 0, 0, h) is a 90-degree turn about x. The
    // upright attitude (0.7071, 0, 0, 0.7071) is mirrored to (-0.7071, 0, 0, 0.7071), and the
    // product is the identity: the camera looks along +z.
    const float h = std::sqrt(0.5f);
    return Quaternion(h, 0, 0, h) * Quaternion(-a.x, -a.y, a.z, a.w);
}

// Turns on all three axes give a quaternion without zero components, so a wrong sign in any of
// them would show.
TEST(DeviceAttitude, TheMappingHereIsTheCamerasOwn) {
    DeviceAttitude a;
    a.TurnHeading(33);
    a.Tilt(-12);
    a.Roll(7);
    const Quaternion mine = CameraRotation(a.value());
    const Quaternion camera = CameraController::RotationForAttitude(a.value());
    // A quaternion and its negative are the same rotation, hence the absolute value: the dot
    // product of equal rotations is 1 or -1.
    EXPECT_NEAR(std::fabs(Quaternion::Dot(mine, camera)), 1.0f, 1e-6f);
}

struct View {
    Vector3 forward, right, up;
    // Zero along +z and growing towards +x, the right; atan2 keeps it within -180 to 180, so
    // expected headings must be in that range too.
    float heading() const { return std::atan2(forward.x, forward.z) / kDeg; }
    // Needs a forward vector of unit length, which a rotated unit axis has.
    float pitch() const { return std::asin(forward.y) / kDeg; }
};

View ViewOf(const DeviceAttitude& attitude) {
    const Quaternion q = CameraRotation(attitude.value());
    return {q * Vector3(0, 0, 1), q * Vector3(1, 0, 0), q * Vector3(0, 1, 0)};
}

void ExpectNear(Vector3 a, Vector3 b, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

TEST(DeviceAttitude, StartsUprightLookingAtTheHorizon) {
    const DeviceAttitude start;
    EXPECT_EQ(start.value(), Quaternion(0.7071068f, 0, 0, 0.7071068f));
    const View v = ViewOf(start);
    ExpectNear(v.forward, {0, 0, 1}, "forward");
    ExpectNear(v.up, {0, 1, 0}, "up");
}

// Expected headings have the opposite sign of the turns, because a positive TurnHeading goes left
// while View counts to the right. In the mixed case 30 - 50 + 77 = 57 gives -57, and 20 - 10 gives
// a pitch of 10. Tilting between the turns must not leak into the roll.
TEST(DeviceAttitude, TurnsKeepTheViewLevelAndChangeOnlyWhatTheyTurn) {
    struct Case {
        const char* what;
        std::function<void(DeviceAttitude&)> turns;
        float heading, pitch;  // degrees; the horizon stays level in every case
    };
    const std::vector<Case> cases = {
        {"heading left", [](DeviceAttitude& a) { a.TurnHeading(30); }, -30, 0},
        {"heading right", [](DeviceAttitude& a) { a.TurnHeading(-45); }, 45, 0},
        {"tilt up", [](DeviceAttitude& a) { a.Tilt(20); }, 0, 20},
        {"tilt down", [](DeviceAttitude& a) { a.Tilt(-35); }, 0, -35},
        {"heading, tilt, heading, tilt, heading",
         [](DeviceAttitude& a) {
             a.TurnHeading(30);
             a.Tilt(20);
             a.TurnHeading(-50);
             a.Tilt(-10);
             a.TurnHeading(77);
         },
         -57, 10},
        {"a hundred small turns each way",
         [](DeviceAttitude& a) {
             for (int i = 0; i < 100; ++i) {
                 a.TurnHeading(3);
                 // Fifty odd steps of 1 and fifty even ones of -0.5 add up to 50 - 25 = 25 degrees
                 // of pitch, while the heading runs to -300, read back as 60. Small errors would
                 // pile up here.
                 a.Tilt(i % 2 ? 1.0f : -0.5f);
             }
         },
         -300 + 360, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceAttitude a;
        c.turns(a);
        const View v = ViewOf(a);
        EXPECT_NEAR(v.heading(), c.heading, 1e-2f);
        EXPECT_NEAR(v.pitch(), c.pitch, 1e-2f);
        EXPECT_NEAR(v.right.y, 0, 1e-4f) << "the horizon is level";
        EXPECT_GT(v.up.y, 0) << "and the view is not upside down";
    }
}

// Rolling and tilting first moves the device's own axes away from the vertical. A turn about one
// of those would change the pitch or up.y; a turn about the world's vertical leaves both alone.
TEST(DeviceAttitude, HeadingTurnsAboutTheVerticalEvenWhenRolled) {
    DeviceAttitude a;
    a.Roll(25);
    a.Tilt(15);
    const View before = ViewOf(a);
    a.TurnHeading(40);
    const View after = ViewOf(a);
    EXPECT_NEAR(after.pitch(), before.pitch(), 1e-2f) << "the heading key does not tilt";
    EXPECT_NEAR(after.heading(), before.heading() - 40, 1e-2f);
    EXPECT_NEAR(after.up.y, before.up.y, 1e-4f) << "nor change the roll";
}

TEST(DeviceAttitude, RollTurnsTheViewAboutItsOwnAxis) {
    DeviceAttitude a;
    a.Roll(30);
    const View v = ViewOf(a);
    ExpectNear(v.forward, {0, 0, 1}, "the view stays on the horizon");
    EXPECT_NEAR(v.up.x, -std::sin(30 * kDeg), 1e-4f) << "counter-clockwise: the top goes left";
    EXPECT_NEAR(v.up.y, std::cos(30 * kDeg), 1e-4f);
}

// A hundred steps of 3 degrees ask for 300, far past the vertical. The range from 86 to 89 leaves
// room for a limit that refuses a whole step: at 87 the next step would reach 90.
TEST(DeviceAttitude, TiltStopsShortOfStraightUpAndDown) {
    for (float step : {3.0f, -3.0f}) {
        DeviceAttitude a;
        for (int i = 0; i < 100; ++i) a.Tilt(step);
        const float pitch = ViewOf(a).pitch();
        EXPECT_LE(std::fabs(pitch), 89.0f) << step;
        EXPECT_GE(std::fabs(pitch), 86.0f) << step;
        EXPECT_GT(ViewOf(a).up.y, 0) << "not tipped over";
    }
}

// Gravity is a unit vector in device axes: x to the right of the screen, y to its top, z out of
// it. Rolled by 30 degrees, it becomes (-0.5, -0.866, 0).
TEST(DeviceAttitude, GravityFollowsTheAttitude) {
    struct Case {
        const char* what;
        Quaternion attitude;
        std::function<void(DeviceAttitude&)> turns;
        Vector3 gravity;
    };
    const float s = std::sin(30 * kDeg), c = std::cos(30 * kDeg);
    const std::vector<Case> cases = {
        {"upright", DeviceAttitude::kUpright, nullptr, {0, -1, 0}},
        {"flat on its back", Quaternion::identity(), nullptr, {0, 0, -1}},
        {"upright, any heading",
         DeviceAttitude::kUpright,
         [](DeviceAttitude& a) { a.TurnHeading(70); },
         {0, -1, 0}},
        {"rolled counter-clockwise",
         DeviceAttitude::kUpright,
         [](DeviceAttitude& a) { a.Roll(30); },
         {-s, -c, 0}},
        {"tilted up: the screen leans back",
         DeviceAttitude::kUpright,
         [](DeviceAttitude& a) { a.Tilt(30); },
         {0, -c, s}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        DeviceAttitude a(k.attitude);
        // Cases without turns hold an empty function, and calling one would throw.
        if (k.turns) k.turns(a);
        ExpectNear(a.gravity(), k.gravity, "gravity");
    }
}

}  // namespace

// The three orientation components driven through the gyroscope service: the virtual
// camera following the attitude, a UI element rolled by gravity, an object following a
// camera's heading.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/screens/camera/ar_roll.h"
#include "app/screens/camera/camera_controller.h"
#include "app/screens/camera/gyro_ui.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "tests/support/test_host.h"

namespace {

using engine::Quaternion;
using engine::Vector3;

const float kHalf = std::sqrt(0.5f);

/// True when both rotations turn every vector alike (q and -q are one rotation).
::testing::AssertionResult SameRotation(const Quaternion& actual, const Quaternion& expected) {
    // For unit quaternions the dot is the cosine of half the angle between them. The limit 1 -
    // 1e-6 allows about 0.0014 radians of half angle, so rotations within roughly 0.16 degrees
    // count as equal. A NaN dot fails the comparison and is reported as a difference.
    const float dot = std::fabs(Quaternion::Dot(actual.normalized(), expected.normalized()));
    if (dot > 1 - 1e-6f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << engine::ToString(actual) << " is not the rotation " << engine::ToString(expected);
}

void ExpectVector(Vector3 actual, Vector3 expected, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(actual.x, expected.x, 1e-5);
    EXPECT_NEAR(actual.y, expected.y, 1e-5);
    EXPECT_NEAR(actual.z, expected.z, 1e-5);
}

/// A rotation by `degrees` about the sensors' up axis (z), after `attitude`.
Quaternion TurnedAboutUp(float degrees, const Quaternion& attitude) {
    // Quaternions hold half angles: for 90 degrees h is 45, giving (0, 0, 0.7071, 0.7071). The
    // turn is the left factor, so it goes about the reference's fixed z axis and not about one
    // carried along by the phone.
    const float h = degrees * engine::kDeg2Rad / 2;
    return Quaternion(0, 0, std::sin(h), std::cos(h)) * attitude;
}

class OrientationTest : public ::testing::Test {
protected:
    template <class T>
    T* Add(const std::string& name, engine::SceneObject* parent = nullptr) {
        return host.MakeObject(name, parent)->AddComponent<T>();
    }

    testing_support::TestHost host;
};

// ------------------------------------------------------------------ CameraController

struct AttitudeCase {
    const char* name;
    Quaternion attitude;
    Vector3 forward, up;  // the camera's, in its parent's space
};
// GoogleTest finds this overload by argument-dependent lookup; without it a failing case would be
// dumped as raw bytes.
void PrintTo(const AttitudeCase& c, std::ostream* os) {
    *os << c.name;
}

class CameraAttitudeTest : public OrientationTest,
                           public ::testing::WithParamInterface<AttitudeCase> {};

// One step must both start the controller, which switches the gyroscope on, and apply the attitude
// set just before. Up is compared as well because forward alone would let a roll about the view
// axis pass.
TEST_P(CameraAttitudeTest, LooksWhereThePhonesBackCameraLooks) {
    const AttitudeCase& c = GetParam();
    auto* controller = Add<CameraController>("AR Camera");
    engine::Input::SetAttitude(c.attitude);
    host.Step();
    const Quaternion q = controller->transform()->localRotation();
    ExpectVector(q * Vector3(0, 0, 1), c.forward, "forward");
    ExpectVector(q * Vector3(0, 1, 0), c.up, "up");
}

// A quarter turn about x, stored as the sine and cosine of 45 degrees. Constants at namespace
// scope are initialised from top to bottom, so kHalf must stay above this line.
const Quaternion kUpright(kHalf, 0, 0, kHalf);  // upright, back camera to the horizon

// Upright maps to no rotation, and the turned cases start from it: 90 degrees left swings forward
// from (0, 0, 1) to (-1, 0, 0). TiltedUp uses 3/8 of pi, half of 135 degrees, which is 45 past
// kUpright's 90, so forward rises to (0, 0.7071, 0.7071).
INSTANTIATE_TEST_SUITE_P(
    Attitudes, CameraAttitudeTest,
    ::testing::Values(
        // The attitude's reference: lying flat, back camera to the ground, top to +y.
        AttitudeCase{"Flat", Quaternion::identity(), {0, -1, 0}, {0, 0, 1}},
        AttitudeCase{"Upright", kUpright, {0, 0, 1}, {0, 1, 0}},
        // Turning the phone to the left (counter-clockwise seen from above) turns the view left.
        AttitudeCase{"TurnedLeft", TurnedAboutUp(90, kUpright), {-1, 0, 0}, {0, 1, 0}},
        AttitudeCase{"TurnedRight", TurnedAboutUp(-90, kUpright), {1, 0, 0}, {0, 1, 0}},
        AttitudeCase{"TurnedAround", TurnedAboutUp(180, kUpright), {0, 0, -1}, {0, 1, 0}},
        // Tilting the top of the phone back from upright raises the view.
        AttitudeCase{"TiltedUp",
                     Quaternion(std::sin(engine::kPi * 3 / 8), 0, 0, std::cos(engine::kPi * 3 / 8)),
                     {0, kHalf, kHalf},
                     {0, kHalf, -kHalf}}),
    [](const auto& info) { return std::string(info.param.name); });

// Comparing single components also fixes the sign, which SameRotation ignores: x = sin 45 and w =
// cos 45 make a turn of +90 degrees that takes the view from +z to -y.
TEST_F(OrientationTest, TheIdentityAttitudeGivesAQuarterTurnAboutX) {
    auto* controller = Add<CameraController>("AR Camera");
    engine::Input::SetAttitude(Quaternion::identity());
    host.Step();
    const Quaternion q = controller->transform()->localRotation();
    EXPECT_NEAR(q.x, kHalf, 1e-6);
    EXPECT_NEAR(q.y, 0, 1e-6);
    EXPECT_NEAR(q.z, 0, 1e-6);
    EXPECT_NEAR(q.w, kHalf, 1e-6);
}

TEST_F(OrientationTest, AnAttitudeAndItsNegationGiveTheSameOrientation) {
    // The samples mix signs and include a negative w, so that a conversion depending on the
    // overall sign would show up.
    const Quaternion attitudes[] = {
        Quaternion(0.1f, -0.3f, 0.5f, 0.8f).normalized(),
        Quaternion(-0.6f, 0.2f, 0.2f, -0.74833f).normalized(),
        TurnedAboutUp(137, kUpright),
    };
    for (const Quaternion& a : attitudes) {
        SCOPED_TRACE(engine::ToString(a));
        EXPECT_TRUE(SameRotation(CameraController::RotationForAttitude({-a.x, -a.y, -a.z, -a.w}),
                                 CameraController::RotationForAttitude(a)));
    }
}

TEST_F(OrientationTest, TheRotationIsLocalToTheParent) {
    engine::SceneObject* rig = host.MakeObject("Rig");
    // An upright phone gives an identity local rotation, leaving the rig's 45 degrees as the world
    // rotation. Had the controller written the world rotation, the local one would be -45 degrees.
    rig->transform()->SetRotation(Quaternion::Euler(0, 45, 0));
    auto* controller = Add<CameraController>("AR Camera", rig);
    engine::Input::SetAttitude(kUpright);
    host.Step();
    EXPECT_TRUE(SameRotation(controller->transform()->localRotation(), Quaternion::identity()));
    EXPECT_TRUE(SameRotation(controller->transform()->rotation(), Quaternion::Euler(0, 45, 0)));
}

TEST_F(OrientationTest, StartSwitchesTheGyroscopeOnAndADisabledControllerKeepsItsRotation) {
    // With the gyroscope already on, the check after the step could not show that starting the
    // controller switched it on.
    ASSERT_FALSE(engine::Input::gyro().enabled);
    auto* controller = Add<CameraController>("AR Camera");
    engine::Input::SetAttitude(kUpright);
    host.Step();
    EXPECT_TRUE(engine::Input::gyro().enabled);
    const Quaternion frozen = controller->transform()->localRotation();

    EXPECT_TRUE(engine::Input::gyro().followed);

    // The followed flag must drop within the call, before a frame runs. The attitude then moves 60
    // degrees away, so a controller still listening would leave the frozen rotation.
    controller->SetEnabled(false);  // paint mode
    EXPECT_FALSE(engine::Input::gyro().followed) << "a finger's drag would turn the view unseen";
    engine::Input::SetAttitude(TurnedAboutUp(60, kUpright));
    host.Step(3);
    EXPECT_EQ(controller->transform()->localRotation(), frozen);

    // The followed flag returns at once, the rotation in the next step, using the attitude that
    // was set while the controller was disabled.
    controller->SetEnabled(true);
    EXPECT_TRUE(engine::Input::gyro().followed);
    host.Step();
    EXPECT_TRUE(SameRotation(controller->transform()->localRotation(),
                             CameraController::RotationForAttitude(TurnedAboutUp(60, kUpright))));
}

TEST_F(OrientationTest, NothingTurnsWhileTheGyroscopeIsOff) {
    auto* controller = Add<CameraController>("AR Camera");
    auto* gyroUi = Add<GyroUI>("Badge");
    engine::Input::SetAttitude(kUpright);
    host.Step();
    // This has to follow a first step, because starting the controller switches the gyroscope on.
    // If they were applied, the new readings would pitch the camera by 90 degrees and roll the
    // badge by 90.
    engine::Input::gyro().enabled = false;
    engine::Input::SetAttitude(Quaternion::identity());
    engine::Input::SetGravity({1, 0, 0});
    host.Step();
    EXPECT_TRUE(SameRotation(controller->transform()->localRotation(), Quaternion::identity()));
    EXPECT_TRUE(SameRotation(gyroUi->transform()->rotation(), Quaternion::identity()));
}

// ------------------------------------------------------------------ GyroUI

struct GravityCase {
    const char* name;
    Vector3 gravity;
    // The angle that carries the element's down, (0, -1), onto gravity's x and y, positive from +x
    // towards +y: (1, 0) gives 90 and (0.5, -0.5) gives 45.
    float rollDegrees;  // about z
};
void PrintTo(const GravityCase& c, std::ostream* os) {
    *os << c.name;
}

class GyroUiTest : public OrientationTest, public ::testing::WithParamInterface<GravityCase> {};

TEST_P(GyroUiTest, RollsTheElementsDownTowardsGravity) {
    const GravityCase& c = GetParam();
    // Under a rolled parent: the rotation set is the element's world rotation.
    engine::SceneObject* panel = host.MakeObject("Panel");
    // The 40 degrees tell world from local: a locally written roll would put QuarterTurnToPlusX at
    // 130 degrees in the world instead of 90.
    panel->transform()->SetRotation(Quaternion::Euler(0, 0, 40));
    auto* element = Add<GyroUI>("Badge", panel);
    engine::Input::SetGravity(c.gravity);
    host.Step();
    EXPECT_TRUE(SameRotation(element->transform()->rotation(),
                             Quaternion::AngleAxis(c.rollDegrees, {0, 0, 1})));
}

// AlmostFlat has an in-plane length of 0.0005 pointing about 53 degrees round, yet expects no
// roll, so small components must count as flat, not just exact zeros. NoReading expects the same,
// so NaN must not reach the transform.
INSTANTIATE_TEST_SUITE_P(
    Gravity, GyroUiTest,
    ::testing::Values(GravityCase{"Upright", {0, -1, 0}, 0},
                      GravityCase{"QuarterTurnToPlusX", {1, 0, 0}, 90},
                      GravityCase{"QuarterTurnToMinusX", {-1, 0, 0}, -90},
                      GravityCase{"UpsideDown", {0, 1, 0}, 180},
                      GravityCase{"Leaning", {0.5f, -0.5f, -0.7071f}, 45},
                      // Flat: no direction in the screen's plane, so no roll (not a half turn).
                      GravityCase{"FlatFaceUp", {0, 0, -1}, 0},
                      GravityCase{"FlatFaceDown", {0, 0, 1}, 0},
                      GravityCase{"AlmostFlat", {0.0004f, -0.0003f, -1}, 0},
                      GravityCase{"NoReading", {NAN, NAN, NAN}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OrientationTest, AHalfTurnOfGravityTurnsTheElementUpsideDown) {
    const Quaternion q = GyroUI::RotationForGravity({0, 1, 0});
    // Half turns about x and about z both send down to up. The normal tells them apart, since a
    // turn about x would reverse it and show the element from behind.
    ExpectVector(q * Vector3(0, -1, 0), {0, 1, 0}, "down");
    ExpectVector(q * Vector3(0, 0, 1), {0, 0, 1}, "the screen's normal");
}

// ------------------------------------------------------------------ ARRoll

struct HeadingCase {
    const char* name;
    Vector3 targetEuler;  // degrees, world
    // Equals the y angle of targetEuler in each row, as pitch and roll must drop out: {60, -120,
    // -40} expects -120.
    float heading;
};
void PrintTo(const HeadingCase& c, std::ostream* os) {
    *os << c.name;
}

// Separate from the parameterised class below because GoogleTest does not let TEST_F and TEST_P
// share a suite, and the test of vertical views needs this set-up without a parameter.
class ARRollFixture : public OrientationTest {
protected:
    void SetUp() override {
        camera = host.MakeObject("AR Camera")->AddComponent<engine::Camera>();
        // Under a pitched parent: the rotation set is the object's world rotation.
        engine::SceneObject* tilted = host.MakeObject("Tilted");
        tilted->transform()->SetRotation(Quaternion::Euler(25, 0, 10));
        roll = Add<ARRoll>("Compass", tilted);
        roll->targetCamera = camera;
    }
    void Aim(Vector3 euler) { camera->transform()->SetRotation(Quaternion::Euler(euler)); }
    Quaternion Result() { return roll->transform()->rotation(); }

    engine::Camera* camera = nullptr;
    ARRoll* roll = nullptr;
};

class ARRollTest : public ARRollFixture, public ::testing::WithParamInterface<HeadingCase> {};

TEST_P(ARRollTest, FollowsTheHeadingAlone) {
    const HeadingCase& c = GetParam();
    Aim(c.targetEuler);
    host.Step();
    EXPECT_TRUE(SameRotation(Result(), Quaternion::Euler(0, c.heading, 0)));
}

INSTANTIATE_TEST_SUITE_P(Headings, ARRollTest,
                         ::testing::Values(HeadingCase{"TurnedAndPitched", {20, 30, 0}, 30},
                                           HeadingCase{"TurnedPitchedAndRolled", {20, 30, 15}, 30},
                                           HeadingCase{"BehindAndLookingUp", {-35, 150, 10}, 150},
                                           HeadingCase{"LeftAndLookingDown", {60, -120, -40}, -120},
                                           HeadingCase{"Level", {0, 0, 0}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OrientationTest, ARRollReadsTheTargetsWorldRotation) {
    engine::SceneObject* rig = host.MakeObject("Rig");
    rig->transform()->SetRotation(Quaternion::Euler(0, 30, 0));
    auto* camera = host.MakeObject("AR Camera", rig)->AddComponent<engine::Camera>();
    // The camera's own rotation is pure pitch and its heading comes from the rig, so reading the
    // local rotation would give 0 instead of 30.
    camera->transform()->SetLocalRotation(Quaternion::Euler(20, 0, 0));
    auto* roll = Add<ARRoll>("Compass");
    roll->targetCamera = camera;
    host.Step();
    EXPECT_TRUE(SameRotation(roll->transform()->rotation(), Quaternion::Euler(0, 30, 0)));
}

TEST_F(ARRollFixture, KeepsTheLastHeadingWhileTheTargetLooksStraightUpOrDown) {
    Aim({20, 30, 0});
    host.Step();
    // At a pitch of 90 or -90 degrees forward has no horizontal part, hence no heading. The steps
    // run back to back with differing other angles, so a held heading that drifted from 30, say
    // towards the 80 in the last entry, would show.
    const Vector3 vertical[] = {{90, 0, 0}, {90, 0, 45}, {-90, 0, 0}, {-90, 80, 70}};
    for (const Vector3& e : vertical) {
        SCOPED_TRACE(engine::ToString(e));
        Aim(e);
        host.Step();
        EXPECT_TRUE(SameRotation(Result(), Quaternion::Euler(0, 30, 0)));
    }
    Aim({0, -60, 0});
    host.Step();
    EXPECT_TRUE(SameRotation(Result(), Quaternion::Euler(0, -60, 0)));
}

}  // namespace

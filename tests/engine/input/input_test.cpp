/*
 * Checks how queued touch and key events become the state that a frame sees. Events go in through
 * the Queue calls and show up after the next BeginFrame, which lets a finger or key pass through
 * one phase change per frame and holds the rest back. That keeps a press and release that arrive
 * together visible as two separate frames. Gyroscope readings take a direct path and need no
 * BeginFrame.
 */
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/core/log.h"

namespace engine {
namespace {

// Input keeps its state in static members, so it is reset on both sides of a test; a finger or key
// left down would otherwise leak into the next one.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override { Input::Reset(); }
    void TearDown() override { Input::Reset(); }

    // One frame's view of finger `id`: its phase, or nothing when it is not on the screen.
    static std::optional<Touch> Finger(int id) {
        // Looks the finger up by id, since its index shifts when a finger ahead of it leaves the
        // list.
        for (const Touch& t : Input::touches())
            if (t.fingerId == id) return t;
        return std::nullopt;
    }
};

TEST_F(InputTest, TapQueuedBetweenTwoFramesIsNotLost) {
    Input::QueueTouch(0, TouchPhase::Began, {100, 200});
    Input::QueueTouch(0, TouchPhase::Ended, {100, 200});

    Input::BeginFrame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(100, 200));

    // The end was held back by the first frame. It is delivered now without anything new being
    // queued.
    Input::BeginFrame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);

    // An ended touch stays listed for the frame that reports it and is dropped by the following
    // BeginFrame.
    Input::BeginFrame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, DragGoesBeganMovedStationaryEnded) {
    struct Step {
        std::vector<std::pair<TouchPhase, Vector2>> queued;
        TouchPhase phase;
        Vector2 position, delta;
    };
    // Moves queued within one frame merge: (15, 12) then (20, 30) gives one Moved whose delta runs
    // from the last frame's position, (20, 30) - (10, 10) = (10, 20). A move to the same place
    // counts as Stationary, and the end carries its own last delta, (26, 31) - (25, 30) = (1, 1).
    const std::vector<Step> steps = {
        {{{TouchPhase::Began, {10, 10}}}, TouchPhase::Began, {10, 10}, {0, 0}},
        {{}, TouchPhase::Stationary, {10, 10}, {0, 0}},
        {{{TouchPhase::Moved, {15, 12}}, {TouchPhase::Moved, {20, 30}}},
         TouchPhase::Moved,
         {20, 30},
         {10, 20}},
        {{{TouchPhase::Moved, {20, 30}}}, TouchPhase::Stationary, {20, 30}, {0, 0}},
        {{{TouchPhase::Moved, {25, 30}}}, TouchPhase::Moved, {25, 30}, {5, 0}},
        {{{TouchPhase::Ended, {26, 31}}}, TouchPhase::Ended, {26, 31}, {1, 1}},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        for (const auto& [phase, pos] : steps[i].queued) Input::QueueTouch(3, phase, pos);
        Input::BeginFrame();
        const auto t = Finger(3);
        ASSERT_TRUE(t) << "frame " << i;
        EXPECT_EQ(t->phase, steps[i].phase) << "frame " << i;
        EXPECT_EQ(t->position, steps[i].position) << "frame " << i;
        EXPECT_EQ(t->deltaPosition, steps[i].delta) << "frame " << i;
    }
    Input::BeginFrame();
    EXPECT_FALSE(Finger(3));
}

// Began must be seen at the place where the finger landed, so the move is neither merged into it
// nor lost; its whole delta of (4, 3) comes one frame later.
TEST_F(InputTest, MoveQueuedWithBeganWaitsForTheNextFrame) {
    Input::QueueTouch(1, TouchPhase::Began, {0, 0});
    Input::QueueTouch(1, TouchPhase::Moved, {4, 3});
    Input::BeginFrame();
    EXPECT_EQ(Finger(1)->phase, TouchPhase::Began);
    EXPECT_EQ(Finger(1)->position, Vector2(0, 0));
    Input::BeginFrame();
    EXPECT_EQ(Finger(1)->phase, TouchPhase::Moved);
    EXPECT_EQ(Finger(1)->deltaPosition, Vector2(4, 3));
}

TEST_F(InputTest, FingersAreIndependentAndKeepTheirOrder) {
    Input::QueueTouch(5, TouchPhase::Began, {1, 1});
    Input::BeginFrame();
    // Finger 2 is queued before finger 5 is cancelled, yet finger 5 stays at index 0: the list
    // follows the order in which the fingers landed, not their ids or the latest events.
    Input::QueueTouch(2, TouchPhase::Began, {2, 2});
    Input::QueueTouch(5, TouchPhase::Canceled, {1, 1});
    Input::BeginFrame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 5);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 2);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
    // With finger 5 gone, finger 2 moves up to index 0 and keeps its id.
    Input::BeginFrame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
}

// The same id is reused within one frame. The second Began has to wait, or the end of the first
// touch would never be reported.
TEST_F(InputTest, FingerLiftedAndPutBackInOneFrameEndsThenBeginsAgain) {
    Input::QueueTouch(0, TouchPhase::Began, {1, 1});
    Input::BeginFrame();
    Input::QueueTouch(0, TouchPhase::Ended, {1, 1});
    Input::QueueTouch(0, TouchPhase::Began, {50, 50});
    Input::BeginFrame();
    EXPECT_EQ(Finger(0)->phase, TouchPhase::Ended);
    Input::BeginFrame();
    EXPECT_EQ(Finger(0)->phase, TouchPhase::Began);
    EXPECT_EQ(Finger(0)->position, Vector2(50, 50));
}

TEST_F(InputTest, EndOfAnUnknownFingerIsIgnored) {
    Input::QueueTouch(9, TouchPhase::Ended, {1, 1});
    Input::BeginFrame();
    EXPECT_EQ(Input::touchCount(), 0);
}

// An index out of range, negative ones included, yields a default Touch and a log line. Its
// fingerId of 0 is also a valid id, so a caller has to check touchCount() first.
TEST_F(InputTest, BadTouchIndexLogsAndGivesDefault) {
    LogCapture cap;
    const Touch t = Input::GetTouch(0);
    EXPECT_EQ(t.fingerId, 0);
    EXPECT_EQ(t.position, Vector2(0, 0));
    EXPECT_TRUE(cap.Contains("Input::GetTouch(): index 0 out of range (0 touches)"));
    EXPECT_EQ(Input::GetTouch(-1).fingerId, 0);
}

TEST_F(InputTest, KeyEdgesLastOneFrame) {
    Input::QueueKey(KeyCode::Escape, true);
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));

    Input::QueueKey(KeyCode::Escape, true);  // auto-repeat of a held key is not a new press
    Input::BeginFrame();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));

    // The release frame reports GetKeyUp while GetKey is already false.
    Input::QueueKey(KeyCode::Escape, false);
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));

    Input::BeginFrame();
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
}

TEST_F(InputTest, KeyPressedAndReleasedBetweenFramesIsDownForOneFrame) {
    Input::QueueKey(KeyCode::Escape, true);
    Input::QueueKey(KeyCode::Escape, false);
    // Key A shares the queue with Escape but is not delayed by it: the release held back for
    // Escape affects that key alone.
    Input::QueueKey(KeyCode::A, true);
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::A));
    Input::BeginFrame();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::A));
}

// The first checks rely on SetUp having reset the gyroscope: disabled, identity attitude and
// gravity pointing along -y.
TEST_F(InputTest, GyroscopeDefaultsAndHostReadings) {
    Gyroscope& gyro = Input::gyro();
    EXPECT_FALSE(gyro.enabled);
    EXPECT_EQ(gyro.attitude(), Quaternion::identity());
    EXPECT_EQ(gyro.gravity(), Vector3(0, -1, 0));
    gyro.enabled = true;
    Input::SetAttitude({0, 0, 0.7071f, 0.7071f});
    Input::SetGravity({0.5f, -0.5f, 0});
    // The readings set by the host must leave the enabled flag as the program set it.
    EXPECT_TRUE(Input::gyro().enabled);
    EXPECT_EQ(Input::gyro().attitude(), Quaternion(0, 0, 0.7071f, 0.7071f));
    EXPECT_EQ(Input::gyro().gravity(), Vector3(0.5f, -0.5f, 0));
}

}  // namespace
}  // namespace engine

/*
 * Feeds hand-made SDL events to DesktopInput and checks what reaches the static Input state.
 * Touches and the back key go in through Handle and show only after Input::BeginFrame has closed
 * the frame, so those tests work frame by frame. The attitude is read back straight after Handle
 * or Advance, with no frame in between. Input and Screen are shared by the whole process, so the
 * tests put them back. Tests that need another coordinate mapping or a fresh attitude build their
 * own DesktopInput and leave the fixture's alone.
 */
#include "engine/host/desktop_input.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/platform/screen.h"

using namespace engine;

namespace {

// The position is in window pixels with y pointing down, as SDL reports it; the mapping given to
// DesktopInput turns it into screen pixels.
SDL_Event Button(Uint32 type, Uint8 button, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// x and y are the new place, xrel and yrel the step that led there. Nothing here derives one from
// the other, so a caller has to pass values that agree.
SDL_Event Motion(int x, int y, int xrel, int yrel) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = xrel;
    e.motion.yrel = yrel;
    return e;
}

SDL_Event Key(SDL_Keycode key, bool down = true) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    return e;
}

// While a key is held the system sends further key-down events that differ from the first press
// only in this flag, so code that ignores the flag would count each one as a new press.
SDL_Event Repeat(SDL_Keycode key) {
    SDL_Event e = Key(key);
    e.key.repeat = 1;
    return e;
}

SDL_Event Window(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    return e;
}

// DesktopInput writes to the static Input, so a finger left down by one test would be seen by the
// next. Resetting on both sides keeps the tests independent of their order.
class DesktopInputTest : public ::testing::Test {
protected:
    // A window at half the screen's size, 100 px high: window (x, y) is screen (2x, 200 - 2y).
    DesktopInputTest() : input([](int x, int y) { return Vector2(2.0f * x, 200.0f - 2.0f * y); }) {
        Input::Reset();
    }
    // Runs even when an ASSERT has left the test body early, which a Reset at the end of the body
    // would not.
    ~DesktopInputTest() override { Input::Reset(); }

    /// The finger's phase and position in the next frame, none when there is no touch.
    std::optional<Touch> Frame(const std::vector<SDL_Event>& events) {
        // The whole list is handled before the one BeginFrame, so the events count as having
        // arrived within a single frame. An empty list stands for a frame in which nothing
        // happened.
        for (const SDL_Event& e : events) input.Handle(e);
        Input::BeginFrame();
        if (Input::touchCount() == 0) return std::nullopt;
        // EXPECT and not ASSERT, because googletest's fatal assertions return without a value and
        // so compile only in functions returning void.
        EXPECT_EQ(Input::touchCount(), 1);
        return Input::GetTouch(0);
    }

    // Built by the initialiser list, so it already exists when the constructor's body calls
    // Input::Reset.
    DesktopInput input;
};

// Turns the phase into a word so that a failed EXPECT_STREQ prints "moved" against "ended" and not
// two numbers. The tests compare these exact spellings, the double l of "cancelled" included. With
// no default label, a compiler can warn when a new phase is not handled here.
const char* Name(TouchPhase p) {
    switch (p) {
        case TouchPhase::Began:
            return "began";
        case TouchPhase::Moved:
            return "moved";
        case TouchPhase::Stationary:
            return "stationary";
        case TouchPhase::Ended:
            return "ended";
        case TouchPhase::Canceled:
            return "cancelled";
    }
    return "?";
}

TEST_F(DesktopInputTest, AHeldLeftButtonIsOneFingerThatMovesOnlyWhenTheMouseDoes) {
    struct Step {
        std::vector<SDL_Event> events;
        const char* phase;  // nullptr: no touch in that frame
        Vector2 at;
    };
    // The rows run in order on one DesktopInput, so each depends on those before it; inserting one
    // can change the phase expected further down. Positions follow the fixture's mapping: window
    // (10, 20) gives 2 * 10 = 20 and 200 - 2 * 20 = 160. Where one frame holds two motions, a
    // single "moved" is expected at the last place, (18, 22), which is screen (36, 156).
    const Step steps[] = {
        {{Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20)}, "began", {20, 160}},
        {{}, "stationary", {20, 160}},
        {{Motion(15, 20, 5, 0)}, "moved", {30, 160}},
        {{}, "stationary", {30, 160}},
        // Motion reported without a change of place (the pointer warped back, say).
        {{Motion(15, 20, 0, 0)}, "stationary", {30, 160}},
        // Other buttons and keys do not touch the finger.
        {{Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 15, 20), Key(SDLK_LEFT)},
         "stationary",
         {30, 160}},
        {{Motion(16, 21, 1, 1), Motion(18, 22, 2, 1)}, "moved", {36, 156}},
        {{Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 18, 22)}, "ended", {36, 156}},
        {{}, nullptr, {}},
        {{Motion(30, 30, 12, 8)}, nullptr, {}},
    };
    int frame = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("frame " + std::to_string(frame++));
        const auto touch = Frame(s.events);
        if (!s.phase) {
            EXPECT_FALSE(touch.has_value());
            continue;
        }
        // Fatal, since the lines below dereference the optional.
        ASSERT_TRUE(touch.has_value());
        EXPECT_EQ(touch->fingerId, 0);
        EXPECT_STREQ(Name(touch->phase), s.phase);
        EXPECT_EQ(touch->position, s.at);
    }
}

// Press and release both arrive before the same BeginFrame. If the release took effect at once, a
// game that polls once a frame would miss the click, so the end has to wait: frame one reports
// "began", the empty frame two "ended", and frame three no touch.
TEST_F(DesktopInputTest, AClickBetweenTwoFramesStillBeginsAndEnds) {
    auto touch = Frame({Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 5),
                        Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 5, 5)});
    ASSERT_TRUE(touch);
    EXPECT_STREQ(Name(touch->phase), "began");
    touch = Frame({});
    ASSERT_TRUE(touch);
    EXPECT_STREQ(Name(touch->phase), "ended");
    EXPECT_FALSE(Frame({}));
}

TEST_F(DesktopInputTest, LosingFocusWithTheButtonHeldCancelsTheFinger) {
    // The result is not needed here; the call only leaves a finger down at window (7, 5). The
    // focus event carries no position, so the cancelled touch must report that last place: 2 * 7 =
    // 14 and 200 - 2 * 5 = 190.
    Frame({Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 5), Motion(7, 5, 2, 0)});
    auto touch = Frame({Window(SDL_WINDOWEVENT_FOCUS_LOST)});
    ASSERT_TRUE(touch);
    EXPECT_STREQ(Name(touch->phase), "cancelled");
    EXPECT_EQ(touch->position, Vector2(14, 190));
    // The button's release, reported later, ends nothing.
    EXPECT_FALSE(Frame({Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 9, 9)}));
}

TEST_F(DesktopInputTest, KeysAndTheRightDragTurnThePhone) {
    // Takes a new DesktopInput for each case, because the object keeps its own attitude and turns
    // would add up across cases. The result is read from Input and not from the object, so the
    // check also covers that Handle passes the attitude on.
    auto attitudeAfter = [](const std::vector<SDL_Event>& events) {
        DesktopInput fresh([](int x, int y) { return Vector2(float(x), float(y)); });
        for (const SDL_Event& e : events) fresh.Handle(e);
        return Input::gyro().attitude();
    };
    // Builds the wanted attitude with the same DeviceAttitude class, starting from its default.
    // The cases therefore test which turn an event picks, its sign and its size, not the
    // quaternion arithmetic itself.
    auto expected = [](auto turn) {
        DeviceAttitude a;
        turn(a);
        return a.value();
    };
    struct Case {
        const char* what;
        std::vector<SDL_Event> events;
        Quaternion attitude;
    };
    // One key press turns by this angle, in degrees. Left, up and q take it as positive; right,
    // down and e as negative.
    const float k = DesktopInput::kKeyTurn;
    const Case cases[] = {
        {"left", {Key(SDLK_LEFT)}, expected([&](DeviceAttitude& a) { a.TurnHeading(k); })},
        {"right twice",
         {Key(SDLK_RIGHT), Key(SDLK_RIGHT, false), Key(SDLK_RIGHT), Key(SDLK_RIGHT, false)},
         expected([&](DeviceAttitude& a) { a.TurnHeading(-2 * k); })},
        {"up", {Key(SDLK_UP)}, expected([&](DeviceAttitude& a) { a.Tilt(k); })},
        {"down", {Key(SDLK_DOWN)}, expected([&](DeviceAttitude& a) { a.Tilt(-k); })},
        {"q", {Key(SDLK_q)}, expected([&](DeviceAttitude& a) { a.Roll(k); })},
        {"e", {Key(SDLK_e)}, expected([&](DeviceAttitude& a) { a.Roll(-k); })},
        {"key up turns nothing", {Key(SDLK_LEFT, false)}, DeviceAttitude::kUpright},
        {"the system's key repeat turns nothing more",
         {Key(SDLK_LEFT), Repeat(SDLK_LEFT), Repeat(SDLK_LEFT)},
         expected([&](DeviceAttitude& a) { a.TurnHeading(k); })},
        {"home stands the phone upright again",
         {Key(SDLK_q), Key(SDLK_q, false), Key(SDLK_UP), Key(SDLK_UP, false), Key(SDLK_HOME)},
         DeviceAttitude::kUpright},
        {"so does r",
         {Key(SDLK_LEFT), Key(SDLK_LEFT, false), Key(SDLK_r)},
         DeviceAttitude::kUpright},
        {"a left drag turns nothing",
         {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 0, 0), Motion(40, 0, 40, 0)},
         DeviceAttitude::kUpright},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, a case that turns nothing would read the attitude left by the case before
        // it.
        Input::SetAttitude(DeviceAttitude::kUpright);
        const Quaternion got = attitudeAfter(c.events);
        // For unit quaternions the dot product is the cosine of half the angle between them, so 1
        // means the same attitude. A tolerance of 1e-6 lets through a difference of about 0.16
        // degrees.
        EXPECT_NEAR(Quaternion::Dot(got, c.attitude), 1.0f, 1e-6f);
    }
    // Gravity goes with the turn.
    DesktopInput fresh([](int x, int y) { return Vector2(float(x), float(y)); });
    fresh.Handle(Key(SDLK_q));
    const Vector3 g = Input::gyro().gravity(), want = fresh.attitude().gravity();
    EXPECT_NEAR(g.x, want.x, 1e-6f);
    EXPECT_NEAR(g.y, want.y, 1e-6f);
    // The two checks above would also hold if neither side had turned. Upright gravity has x = 0,
    // so this bound proves that the roll took place.
    EXPECT_LT(g.x, -0.005f) << "rolled: gravity has left the device's y axis";
}

/// Where a point that was straight ahead appears after a turn, in screen pixels from the
/// middle of a picture seen with `focal` pixels a radian (x right, y up).
Vector2 WhereTheMiddleWent(const Quaternion& before, const Quaternion& after, float focal) {
    // The back camera looks along the device's -z; the screen's x and y are the device's.
    const Vector3 ahead = before * Vector3(0, 0, -1);
    // `ahead` is a fixed direction in the world; the inverse of the new attitude expresses it in
    // the turned device's own axes.
    const Vector3 p = Quaternion::Inverse(after) * ahead;
    // Perspective projection: a turn by angle a shifts the point by focal * tan(a), so 100 pixels
    // at a focal length of 1280 is a turn of about 4.47 degrees. It holds only while the point
    // stays in front of the camera, where -p.z is positive.
    return {focal * p.x / -p.z, focal * p.y / -p.z};
}

TEST_F(DesktopInputTest, ARightDragMovesThePictureWithTheCursorOneToOne) {
    // Half the picture is 640 rows and half its angle 26.565 degrees, whose tangent is 0.5; 640 /
    // 0.5 gives the focal length of 1280 used below.
    Screen::SetSize(720, 1280);
    // A picture 53.13 degrees high on 1280 rows: 1280 pixels a radian.
    constexpr float kFocal = 1280;
    struct Case {
        const char* what;
        int dx, dy;     // window pixels; the window is half the screen's size
        Vector2 moved;  // screen pixels, y up
    };
    // Distances double and y flips between window and screen: 40 window pixels down is 80 screen
    // pixels towards negative y.
    const Case cases[] = {{"right", 50, 0, {100, 0}},
                          {"left", -30, 0, {-60, 0}},
                          {"down", 0, 40, {0, -80}},
                          {"up", 0, -25, {0, 50}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DesktopInput drag([](int x, int y) { return Vector2(2.0f * x, 1280.0f - 2.0f * y); },
                          [] { return 53.130102f; });
        const Quaternion before = drag.attitude().value();
        drag.Handle(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 100, 300));
        // In two steps, as motion events come.
        drag.Handle(Motion(100 + c.dx / 2, 300 + c.dy / 2, c.dx / 2, c.dy / 2));
        // Integer division drops the remainder, so the second step takes what is left: -25 splits
        // into -12 and -13. Halving twice would lose a pixel of the drag.
        drag.Handle(Motion(100 + c.dx, 300 + c.dy, c.dx - c.dx / 2, c.dy - c.dy / 2));
        drag.Handle(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 100 + c.dx, 300 + c.dy));
        const Vector2 moved = WhereTheMiddleWent(before, drag.attitude().value(), kFocal);
        EXPECT_NEAR(moved.x, c.moved.x, 0.5f);
        EXPECT_NEAR(moved.y, c.moved.y, 0.5f);
        // The object's own attitude and the one published through Input must not drift apart.
        EXPECT_NEAR(Quaternion::Dot(Input::gyro().attitude(), drag.attitude().value()), 1, 1e-6f);
    }
    // Reached on each run, since the checks above are all non-fatal.
    Screen::Reset();
}

TEST_F(DesktopInputTest, AHeldArrowTurnsSmoothlyByTheClockAndStopsWhenLetGo) {
    auto heading = [](const DesktopInput& in) {
        // Upright, the view's heading is the angle of the back camera's direction in x and y.
        const Vector3 f = in.attitude().value() * Vector3(0, 0, -1);
        // Upright, the camera looks along +y and this gives 0. It grows as the view swings towards
        // -x, so a left turn counts as positive, in degrees like kKeyTurn.
        return std::atan2(-f.x, f.y) * kRad2Deg;
    };
    DesktopInput keys([](int x, int y) { return Vector2(float(x), float(y)); });
    keys.Handle(Key(SDLK_LEFT));
    EXPECT_NEAR(heading(keys), DesktopInput::kKeyTurn, 1e-3f) << "a tap's small step at once";
    // `last` starts after the tap's own step, so that jump does not count towards the largest step
    // per frame.
    float last = heading(keys), step = 0;
    for (int frame = 0; frame < 60; ++frame) {  // a second at 60 frames a second
        // No event arrives during the loop; the turning comes from the elapsed seconds alone.
        keys.Advance(1.0f / 60);
        const float now = heading(keys);
        // The small slack absorbs rounding in the quaternion and atan2; the heading must otherwise
        // never go back.
        EXPECT_GE(now, last - 1e-4f);
        step = std::max(step, now - last);
        last = now;
    }
    // The hold starts turning only after kHoldDelay seconds, so of the one second simulated just 1
    // - kHoldDelay runs at kHoldRate, on top of the first step.
    EXPECT_NEAR(last,
                DesktopInput::kKeyTurn + (1 - DesktopInput::kHoldDelay) * DesktopInput::kHoldRate,
                0.05f);
    EXPECT_LE(step, DesktopInput::kHoldRate / 60 + 1e-3f) << "no frame jumps";
    keys.Handle(Key(SDLK_LEFT, false));
    // If the hold outlived the release, half a second would add up to half of kHoldRate to the
    // heading.
    keys.Advance(0.5f);
    EXPECT_NEAR(heading(keys), last, 1e-4f);
}

TEST_F(DesktopInputTest, EscapeAndBackspaceAreTheBackKey) {
    // Both keys map to the same KeyCode, so the first must be released before the second is
    // pressed; otherwise the second press would not be a new one.
    for (SDL_Keycode k : {SDLK_ESCAPE, SDLK_BACKSPACE}) {
        input.Handle(Key(k));
        Input::BeginFrame();
        EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape)) << k;
        input.Handle(Key(k, false));
        Input::BeginFrame();
        EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape)) << k;
    }
}

}  // namespace

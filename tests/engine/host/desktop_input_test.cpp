/*
 * Feeds hand-made SDL events to the desktop input and checks the phone input they turn into: one
 * touch from the left button, device attitude from keys and right drags, and the back key. Events
 * go through Handle, and Input::BeginFrame then makes touches and key changes visible for one
 * frame, while attitude is read without starting a frame. Input is shared static state, so the
 * fixture resets it before and after each test.
 */
#include "engine/host/desktop_input.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/input/input.h"

using namespace engine;

namespace {

// Builds a button event with only the fields set here; the rest of the union is zero.
SDL_Event Button(Uint32 type, Uint8 button, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// Position and relative movement are given separately, so a test can report a motion event that
// moves nothing.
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

SDL_Event Window(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    return e;
}

class DesktopInputTest : public ::testing::Test {
protected:
    // A window at half the screen's size, 100 px high: window (x, y) is screen (2x, 200 - 2y).
    DesktopInputTest() : input([](int x, int y) { return Vector2(2.0f * x, 200.0f - 2.0f * y); }) {
        Input::Reset();
    }
    ~DesktopInputTest() override { Input::Reset(); }

    /// The finger's phase and position in the next frame, none when there is no touch.
    std::optional<Touch> Frame(const std::vector<SDL_Event>& events) {
        for (const SDL_Event& e : events) input.Handle(e);
        Input::BeginFrame();
        if (Input::touchCount() == 0) return std::nullopt;
        EXPECT_EQ(Input::touchCount(), 1);
        return Input::GetTouch(0);
    }

    DesktopInput input;
};

// Turns a phase into text so that a failed comparison reads as words rather than enum numbers.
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
        // Compared by content through Name, except for the null that marks a frame without a
        // finger.
        const char* phase;  // nullptr: no touch in that frame
        Vector2 at;
    };
    // Positions are in screen space, y up: window (10, 20) gives (2 * 10, 200 - 2 * 20) = (20,
    // 160). The two motions in one frame count as a single move to the last place, (18, 22), which
    // is (36, 156).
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
        // Checked before the touch is read, as there is nothing to read in such a frame.
        if (!s.phase) {
            EXPECT_FALSE(touch.has_value());
            continue;
        }
        ASSERT_TRUE(touch.has_value());
        EXPECT_EQ(touch->fingerId, 0);
        EXPECT_STREQ(Name(touch->phase), s.phase);
        EXPECT_EQ(touch->position, s.at);
    }
}

// A frame shows one phase per finger, so the release waits: the touch begins in the first frame,
// ends in the second and is gone in the third.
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
    Frame({Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 5), Motion(7, 5, 2, 0)});
    auto touch = Frame({Window(SDL_WINDOWEVENT_FOCUS_LOST)});
    ASSERT_TRUE(touch);
    EXPECT_STREQ(Name(touch->phase), "cancelled");
    // The finger is cancelled where it last moved to: window (7, 5) is screen (14, 190).
    EXPECT_EQ(touch->position, Vector2(14, 190));
    // The button's release, reported later, ends nothing.
    EXPECT_FALSE(Frame({Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 9, 9)}));
}

TEST_F(DesktopInputTest, KeysAndTheRightDragTurnThePhone) {
    // Uses a new input for each case, so turns don't add up from one case to the next, and reads
    // the result from the shared gyro as the app would.
    auto attitudeAfter = [](const std::vector<SDL_Event>& events) {
        DesktopInput fresh([](int x, int y) { return Vector2(float(x), float(y)); });
        for (const SDL_Event& e : events) fresh.Handle(e);
        return Input::gyro().attitude();
    };
    // Builds the wanted attitude by making the same turns directly on a DeviceAttitude, in the
    // order the events make them.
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
    // Expectations are written in terms of the input's own step sizes, so retuning those doesn't
    // break the test.
    const float k = DesktopInput::kKeyTurn, d = DesktopInput::kDragTurn;
    // In the right drag, 40 pixels to the right turn the heading by -40 * d and 12 pixels down
    // tilt by -12 * d. The motion after the release must add nothing.
    const Case cases[] = {
        {"left", {Key(SDLK_LEFT)}, expected([&](DeviceAttitude& a) { a.TurnHeading(k); })},
        {"right twice", {Key(SDLK_RIGHT), Key(SDLK_RIGHT)}, expected([&](DeviceAttitude& a) {
             a.TurnHeading(-2 * k);
         })},
        {"up", {Key(SDLK_UP)}, expected([&](DeviceAttitude& a) { a.Tilt(k); })},
        {"down", {Key(SDLK_DOWN)}, expected([&](DeviceAttitude& a) { a.Tilt(-k); })},
        {"q", {Key(SDLK_q)}, expected([&](DeviceAttitude& a) { a.Roll(k); })},
        {"e", {Key(SDLK_e)}, expected([&](DeviceAttitude& a) { a.Roll(-k); })},
        {"key up turns nothing", {Key(SDLK_LEFT, false)}, DeviceAttitude::kUpright},
        {"right drag",
         {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 0, 0), Motion(40, 0, 40, 0),
          Motion(40, 12, 0, 12), Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 40, 12),
          Motion(90, 90, 50, 78)},
         expected([&](DeviceAttitude& a) {
             a.TurnHeading(-40 * d);
             a.Tilt(-12 * d);
         })},
        {"a left drag turns nothing",
         {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 0, 0), Motion(40, 0, 40, 0)},
         DeviceAttitude::kUpright},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Events that turn nothing may leave the shared attitude untouched, so without this reset
        // such a case would read the previous case's result.
        Input::SetAttitude(DeviceAttitude::kUpright);
        const Quaternion got = attitudeAfter(c.events);
        // The dot product of two unit quaternions is the cosine of half the angle between them, so
        // 1 means the same rotation. The tolerance of 1e-6 allows about 0.16 degrees.
        EXPECT_NEAR(Quaternion::Dot(got, c.attitude), 1.0f, 1e-6f);
    }
    // Gravity goes with the turn.
    DesktopInput fresh([](int x, int y) { return Vector2(float(x), float(y)); });
    // A roll is used because it shifts gravity sideways; a heading turn about the vertical would
    // leave it unchanged.
    fresh.Handle(Key(SDLK_q));
    const Vector3 g = Input::gyro().gravity(), want = fresh.attitude().gravity();
    EXPECT_NEAR(g.x, want.x, 1e-6f);
    EXPECT_NEAR(g.y, want.y, 1e-6f);
    EXPECT_LT(g.x, -0.01f) << "rolled: gravity has left the device's y axis";
}

// Either key has to report Escape going down in one frame and up in the next, so press and release
// each get a BeginFrame of their own.
TEST_F(DesktopInputTest, EscapeAndBackspaceAreTheBackKey) {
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

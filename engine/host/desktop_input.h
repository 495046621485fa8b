// What the desktop's mouse and keyboard mean to the app: the left button is one finger
// (finger 0), Escape and Backspace are the back key, the arrow keys and a right-button drag
// turn the phone (left/right and a horizontal drag its heading, up/down and a vertical drag
// its tilt), Q and E roll it, Home or R stands it upright again. A drag moves the picture
// with the cursor, one to one; a key tap turns a little and a held key turns smoothly.
// Turns reach the gyroscope at once, gravity with them.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/math.h"
#include "engine/host/device_attitude.h"

union SDL_Event;

namespace engine {

class DesktopInput {
public:
    /// Window coordinates (origin top-left) to screen pixels (origin bottom-left).
    using ToScreen = std::function<Vector2(int x, int y)>;

    /// The vertical field of view (degrees) the screen's picture is seen with, for drags.
    using FieldOfView = std::function<float()>;

    /// Degrees a key tap turns the phone; a key held past kHoldDelay seconds turns it on at
    /// kHoldRate degrees a second.
    static constexpr float kKeyTurn = 0.5f;
    static constexpr float kHoldDelay = 0.25f;
    static constexpr float kHoldRate = 30.0f;

    explicit DesktopInput(ToScreen toScreen, FieldOfView fieldOfView = nullptr);

    /// Gives the gyroscope the attitude the phone has now, and gravity to match.
    void Publish() const;
    /// Turns one SDL event into touches, keys or turns; other events are ignored.
    void Handle(const SDL_Event& event);
    /// Once a frame, `seconds` after the last: held keys turn the phone on.
    void Advance(float seconds);
    /// Degrees of turn that move the picture by one screen pixel near its middle.
    float DegreesPerPixel() const;

    const DeviceAttitude& attitude() const { return attitude_; }
    bool fingerDown() const { return fingerDown_; }

private:
    /// A turning key: which way it turns and for how long it has been held.
    struct HeldKey {
        int key = 0;
        float seconds = 0;
    };
    /// Turns the phone as `key` does by `degrees`; false for a key that does not turn it.
    bool Turn(int key, float degrees);

    ToScreen toScreen_;
    FieldOfView fieldOfView_;
    std::vector<HeldKey> held_;
    DeviceAttitude attitude_;
    bool fingerDown_ = false;
    Vector2 finger_;  // where the finger is, in screen pixels
    bool rightDrag_ = false;
};

}  // namespace engine

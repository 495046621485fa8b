// What the desktop's mouse and keyboard mean to the app: the left button is one finger
// (finger 0), Escape and Backspace are the back key, the arrow keys and a right-button drag
// turn the phone (left/right and a horizontal drag its heading, up/down and a vertical drag
// its tilt), Q and E roll it. Turns reach the gyroscope at once, gravity with them.
#pragma once

#include <functional>

#include "engine/core/math.h"
#include "engine/host/device_attitude.h"

union SDL_Event;

namespace engine {

class DesktopInput {
public:
    /// Window coordinates (origin top-left) to screen pixels (origin bottom-left).
    using ToScreen = std::function<Vector2(int x, int y)>;

    /// Degrees a key press turns the phone, and a pixel of right-button drag.
    static constexpr float kKeyTurn = 3.0f;
    static constexpr float kDragTurn = 0.25f;

    explicit DesktopInput(ToScreen toScreen);

    /// Gives the gyroscope the attitude the phone has now, and gravity to match.
    void Publish() const;
    /// Turns one SDL event into touches, keys or turns; other events are ignored.
    void Handle(const SDL_Event& event);

    const DeviceAttitude& attitude() const { return attitude_; }
    bool fingerDown() const { return fingerDown_; }

private:
    ToScreen toScreen_;
    DeviceAttitude attitude_;
    bool fingerDown_ = false;
    Vector2 finger_;  // where the finger is, in screen pixels
    bool rightDrag_ = false;
};

}  // namespace engine

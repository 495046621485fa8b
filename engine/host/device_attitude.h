// The phone's attitude as the desktop host turns it: the rotation from the device's frame to
// a world frame whose z axis points up, the frame the gyroscope reports in. Turns compose as
// quaternions in that frame (not as the scene's y-up Euler angles), so the heading always
// turns about the world's vertical and heading and tilt alone keep the horizon level.
#pragma once

#include "engine/core/math.h"

namespace engine {

class DeviceAttitude {
public:
    /// Held upright with the back camera towards the horizon: 90 degrees about x from lying
    /// flat on its back (the identity, whose back camera looks at the ground).
    static constexpr Quaternion kUpright{0.7071068f, 0, 0, 0.7071068f};

    explicit DeviceAttitude(Quaternion start = kUpright);

    Quaternion value() const { return value_; }
    /// Gravity in device coordinates, in g: the world's down as the device sees it.
    Vector3 gravity() const { return GravityOf(value_); }
    /// Gravity in device coordinates for an attitude (upright: (0, -1, 0); flat: (0, 0, -1)).
    static Vector3 GravityOf(const Quaternion& attitude);

    /// Turns about the world's vertical; positive turns the view to the left.
    void TurnHeading(float degrees);
    /// Tilts about the device's own x axis (the screen's horizontal); positive raises the back
    /// camera's view. The view stops 1 degree short of straight up or down.
    void Tilt(float degrees);
    /// Rolls about the device's z axis (out of the screen); positive turns the phone
    /// counter-clockwise as its user sees the screen.
    void Roll(float degrees);

private:
    Quaternion value_;
};

}  // namespace engine

// Per-frame input: touches, keys and the gyroscope. The host queues what the device reports
// and calls BeginFrame() at the start of each frame; the app reads one stable snapshot.
#pragma once

#include <vector>

#include "engine/core/math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

/// One finger on the screen in this frame; positions in pixels from the bottom-left.
struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;
    TouchPhase phase = TouchPhase::Began;
};

// Keys grouped one row per kind, as the codes run.
// clang-format off
enum class KeyCode : int {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    Alpha0 = 48, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    A = 97, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Delete = 127,
    UpArrow = 273,
    DownArrow = 274,
    RightArrow = 275,
    LeftArrow = 276,
    F1 = 282, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};
// clang-format on

/// The motion sensors: attitude as a rotation and gravity in device coordinates.
class Gyroscope {
public:
    /// Whether the app wants sensor readings; the host may skip the sensors while false.
    bool enabled = false;
    /// Whether a view follows the attitude now (not while a shot is frozen). Where there is
    /// no sensor the browser's host turns the attitude with a finger's drag only then, so that
    /// a finger that paints a frozen shot does not turn the view behind it as well.
    bool followed = false;

    /// The device's rotation in a right-handed world frame whose z axis points up.
    Quaternion attitude() const { return attitude_; }
    /// Gravity in device coordinates, in units of g.
    Vector3 gravity() const { return gravity_; }

private:
    friend class Input;
    Quaternion attitude_ = Quaternion::identity();
    Vector3 gravity_{0, -1, 0};
};

class Input {
public:
    Input() = delete;

    /// Number of touches in this frame's snapshot.
    static int touchCount();
    /// Touch `index` of this frame; a bad index logs and gives a default Touch.
    static Touch GetTouch(int index);
    /// Every touch of this frame, in the order the fingers went down.
    static const std::vector<Touch>& touches();

    /// True in the one frame in which the key went down.
    static bool GetKeyDown(KeyCode key);
    /// True while the key is held.
    static bool GetKey(KeyCode key);
    /// True in the one frame in which the key went up.
    static bool GetKeyUp(KeyCode key);

    /// The gyroscope service.
    static Gyroscope& gyro();

    /// Host: a finger event; Began, Moved, Ended or Canceled (Stationary is a Moved to `position`).
    static void QueueTouch(int fingerId, TouchPhase phase, Vector2 position);
    /// Host: a key went down or up.
    static void QueueKey(KeyCode key, bool down);
    /// Host: the sensors' latest attitude, visible at once.
    static void SetAttitude(Quaternion attitude);
    /// Host: the sensors' latest gravity, visible at once.
    static void SetGravity(Vector3 gravity);

    /// Host, at the start of a frame: turns the events queued since the last frame into this
    /// frame's snapshot. A touch or key that goes down and up between two frames is kept
    /// down for one frame and released in the next, so a quick tap is never lost.
    static void BeginFrame();

    /// Tests: drops every touch, key, queued event and sensor reading.
    static void Reset();
};

}  // namespace engine

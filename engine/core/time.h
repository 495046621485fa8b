// The frame clock, sampled once per frame so every caller sees the same time.
#pragma once

namespace engine {

class Time {
public:
    /// Seconds the last frame took (the fixed step in the headless host).
    static float deltaTime() { return delta_; }
    static float unscaledDeltaTime() { return delta_; }
    /// Seconds since the world started, at the start of this frame.
    static float time() { return static_cast<float>(time_); }
    static double timeAsDouble() { return time_; }
    /// Frames begun since the world started; the first frame is 1.
    static long long frameCount() { return frame_; }

    /// Set by the world at the start of each frame.
    static void Advance(float delta) {
        delta_ = delta;
        time_ += delta;
        ++frame_;
    }
    static void Reset() {
        delta_ = 0;
        time_ = 0;
        frame_ = 0;
    }

private:
    static inline float delta_ = 0;
    static inline double time_ = 0;
    static inline long long frame_ = 0;
};

}  // namespace engine

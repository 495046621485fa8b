// Moves the colour of the UI graphic on its object (an image, a raw image or a mesh text
// label) from one colour to another over a set time, after a delay with an optional random
// extra, along a shaping curve, once, repeating or back and forth.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/math.h"

namespace engine {
class Graphic;
}

class ColorFromGoToUI : public engine::Behaviour {
public:
    enum class LoopMode : int { None = 0, Repeat = 1, PingPong = 2 };

    float tweenTime = 0.5f;
    engine::Color fromColor{0, 0, 0, 0};
    engine::Color toColor{0, 0, 0, 0};
    /// Exponent of the shaping curve.
    float accelerate = 1;
    /// Weight of the sine bump in the shaping curve.
    float afterglow = 1;
    float delayTime = 0;
    /// Upper bound of a random extra delay drawn at every start.
    float delayRange = 0;
    bool playOnAwake = false;
    /// Also switches whether an image or raw image receives touches (while the curve is above 0).
    bool setRaycast = false;
    LoopMode loopMode = LoopMode::None;
    /// Runs from toColor to fromColor.
    bool reverse = false;
    /// A restart request, consumed by the next update.
    bool resetButton = false;

    bool IsPlay = false;
    bool IsFinish = false;
    /// Seconds since the start, delay included.
    float CurrentTime = 0;

    /// The random extra delay of the current start.
    float delayPlus() const { return delayPlus_; }

    /// Starts again from the beginning with a new random extra delay.
    void Restart();

protected:
    void Awake() override;
    void Update() override;

private:
    engine::Graphic* FindGraphic() const;
    float delayPlus_ = 0;
};

// Makes the sprite renderer on its object blink between two colours, with a choice of
// wave form (repeat, once, back and forth) and easing curve; time runs at one unit a second.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/render/sprite_renderer.h"

class SpriteColorTween : public engine::Behaviour {
public:
    enum class BlinkType : int { Repeat = 0, Clamp = 1, PingPong = 2 };
    enum class BlinkCurve : int {
        Uniform = 0,
        Sin = 1,
        OneMinusCos = 2,
        Sin2 = 3,
        OneMinusCos2 = 4
    };

    engine::Color startColor{1, 1, 1, 1};
    engine::Color endColor{1, 1, 1, 0};
    /// Kept for data files; the blinking always runs at one unit a second.
    float speed = 1;
    BlinkType blinkType = BlinkType::PingPong;
    BlinkCurve blinkCurve = BlinkCurve::Uniform;

    /// Starts again at phase 0 and shows startColor at once.
    void Reset();

    /// The phase 0..1 of a blink type at a time in seconds.
    static float Phase(BlinkType type, float time);
    /// The eased value of a phase.
    static float Curve(BlinkCurve curve, float phase);

protected:
    void Awake() override;
    void Update() override;

private:
    engine::Ref<engine::SpriteRenderer> TargetSpriteRenderer;
    float CurrentTime = 0;
};

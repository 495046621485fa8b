/*
 * Blinks a sprite between two colours. Each Update turns CurrentTime into a phase, eases it with
 * Curve and blends startColor towards endColor by the result; Awake and Reset look up the renderer
 * and restart the clock.
 */
#include "app/ui/sprite_color_tween.h"

#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"

void SpriteColorTween::Awake() {
    TargetSpriteRenderer = GetComponent<engine::SpriteRenderer>();
    CurrentTime = 0;
}

void SpriteColorTween::Reset() {
    TargetSpriteRenderer = GetComponent<engine::SpriteRenderer>();
    CurrentTime = 0;
    if (TargetSpriteRenderer) TargetSpriteRenderer->color = startColor;
}

float SpriteColorTween::Phase(BlinkType type, float time) {
    switch (type) {
        case BlinkType::Repeat:
            // floor rather than truncation keeps negative times in range: -0.25 gives 0.75.
            return time - std::floor(time);
        case BlinkType::Clamp:
            return engine::mathf::Clamp01(time);
        case BlinkType::PingPong:
        default: {
            // Time 1.5 gives m = 1.5 and phase 0.5 on the way back; a full cycle takes two
            // seconds.
            const float m = time - 2.0f * std::floor(time / 2.0f);  // 0..2
            return 1.0f - std::fabs(m - 1.0f);
        }
    }
}

float SpriteColorTween::Curve(BlinkCurve curve, float phase) {
    const float halfPi = engine::kPi / 2;
    const float a = phase * engine::kPi / 2;
    switch (curve) {
        case BlinkCurve::Sin:
            return std::sin(a);
        case BlinkCurve::OneMinusCos:
            return 1 - std::cos(a);
        // The two curves ending in 2 apply their easing twice: at phase 0.5 Sin gives about 0.707
        // and Sin2 about 0.896.
        case BlinkCurve::Sin2:
            return std::sin(halfPi * std::sin(a));
        case BlinkCurve::OneMinusCos2:
            return 1 - std::cos(halfPi * (1 - std::cos(a)));
        case BlinkCurve::Uniform:
        default:
            return phase;
    }
}

void SpriteColorTween::Update() {
    const float v = Curve(blinkCurve, Phase(blinkType, CurrentTime));
    if (TargetSpriteRenderer)
        TargetSpriteRenderer->color = engine::Color::Lerp(startColor, endColor, v);
    // Advanced after drawing, so the first update shows time 0.
    CurrentTime += engine::Time::deltaTime();
}

/*
 * Runs a colour tween from a clock that Update advances after drawing, so the first playing update
 * shows progress 0. Awake and Restart reset that clock and draw the extra delay; Update then turns
 * the elapsed time into progress, shapes it and blends the two colours.
 */
#include "app/ui/color_from_go_to_ui.h"

#include <cmath>

#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/ui/image.h"
#include "engine/ui/mesh_text.h"
#include "engine/ui/raw_image.h"

engine::Graphic* ColorFromGoToUI::FindGraphic() const {
    if (auto* image = GetComponent<engine::Image>()) return image;
    if (auto* raw = GetComponent<engine::RawImage>()) return raw;
    return GetComponent<engine::MeshText>();
}

void ColorFromGoToUI::Awake() {
    engine::Graphic* graphic = FindGraphic();
    if (!graphic) return;
    graphic->color = reverse ? toColor : fromColor;
    IsFinish = false;
    CurrentTime = 0;
    IsPlay = playOnAwake;
    delayPlus_ = engine::Random::Range(0.0f, delayRange);
}

void ColorFromGoToUI::Restart() {
    CurrentTime = 0;
    IsPlay = true;
    IsFinish = false;
    delayPlus_ = engine::Random::Range(0.0f, delayRange);
}

void ColorFromGoToUI::Update() {
    if (resetButton) {
        Restart();
        resetButton = false;
    }
    if (IsFinish || !IsPlay) return;
    const float delay = delayTime + delayPlus_;
    // Taking off only tweenTime keeps the delay from being waited out again and carries the
    // overshoot on: with a delay of 1 and a tween of 2, 3.1 becomes 1.1, which is progress 0.05.
    if (CurrentTime - delay >= tweenTime) {
        switch (loopMode) {
            case LoopMode::PingPong:
                reverse = !reverse;
                CurrentTime -= tweenTime;
                break;
            case LoopMode::Repeat:
                CurrentTime -= tweenTime;
                break;
            case LoopMode::None:
            default:
                IsPlay = false;
                IsFinish = true;
                CurrentTime = delay + tweenTime;
                break;
        }
    }
    engine::Graphic* graphic = FindGraphic();
    if (!graphic) return;
    // A zero tween time is a jump to the end rather than a division by zero.
    float t = tweenTime > 0 ? engine::mathf::Clamp01((CurrentTime - delay) / tweenTime) : 1.0f;
    if (reverse) t = 1 - t;
    // The sine bump vanishes at both ends and peaks midway: t = 0.5, afterglow 0.2 and accelerate
    // 2 give (0.5 + 0.2)^2 = 0.49.
    float c = std::pow(t + std::sin(engine::kPi * t) * afterglow, accelerate);
    if (std::isnan(c)) c = 0;  // a negative base with a fractional exponent
    if (setRaycast &&
        (dynamic_cast<engine::Image*>(graphic) || dynamic_cast<engine::RawImage*>(graphic)))
        graphic->raycastTarget = c > 0;
    graphic->color = engine::Color::Lerp(fromColor, toColor, c);
    CurrentTime += engine::Time::deltaTime();
}

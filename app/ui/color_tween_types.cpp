/*
 * Makes the colour components known to the type registry under fixed names, along with the enums
 * their fields use. It has to run before anything looks these types up there.
 */
#include "app/ui/color_tween_types.h"

#include "app/ui/children_mul_color_ui.h"
#include "app/ui/color_from_go_to_ui.h"
#include "app/ui/sprite_color_tween.h"
#include "engine/core/type_registry.h"

void RegisterColorTweenTypes() {
    auto& registry = engine::TypeRegistry::Get();
    // These numbers repeat the values declared in LoopMode and must change with them.
    registry.Enum<ColorFromGoToUI::LoopMode>({{"None", 0}, {"Repeat", 1}, {"PingPong", 2}});
    // IsPlay, IsFinish and CurrentTime are not registered: they are running state that Awake and
    // Restart set.
    registry.Component<ColorFromGoToUI>("ColorFromGoToUI")
        .Field("tweenTime", &ColorFromGoToUI::tweenTime)
        .Field("fromColor", &ColorFromGoToUI::fromColor)
        .Field("toColor", &ColorFromGoToUI::toColor)
        .Field("accelerate", &ColorFromGoToUI::accelerate)
        .Field("afterglow", &ColorFromGoToUI::afterglow)
        .Field("delayTime", &ColorFromGoToUI::delayTime)
        .Field("delayRange", &ColorFromGoToUI::delayRange)
        .Field("playOnAwake", &ColorFromGoToUI::playOnAwake)
        .Field("setRaycast", &ColorFromGoToUI::setRaycast)
        .Field("loopMode", &ColorFromGoToUI::loopMode)
        .Field("reverse", &ColorFromGoToUI::reverse)
        .Field("resetButton", &ColorFromGoToUI::resetButton)
        .Method("Restart", &ColorFromGoToUI::Restart);
    // Numbered apart from LoopMode: Repeat is 0 here but 1 there, so the two tables cannot be
    // shared.
    registry.Enum<SpriteColorTween::BlinkType>({{"Repeat", 0}, {"Clamp", 1}, {"PingPong", 2}});
    registry.Enum<SpriteColorTween::BlinkCurve>(
        {{"Uniform", 0}, {"Sin", 1}, {"OneMinusCos", 2}, {"Sin2", 3}, {"OneMinusCos2", 4}});
    registry.Component<SpriteColorTween>("SpriteColorTween")
        .Field("startColor", &SpriteColorTween::startColor)
        .Field("endColor", &SpriteColorTween::endColor)
        .Field("speed", &SpriteColorTween::speed)
        .Field("blinkType", &SpriteColorTween::blinkType)
        .Field("blinkCurve", &SpriteColorTween::blinkCurve)
        .Method("Reset", &SpriteColorTween::Reset);
    // Only the owner's multiplier is registered; the multiplier from an enclosing instance lasts
    // one frame and is put back by that instance.
    registry.Component<ChildrenMulColorUI>("ChildrenMulColorUI")
        .Field("color", &ChildrenMulColorUI::color);
}

// Turns the UI button on its object into a two-state switch: each click flips the state,
// the image on the object shows the state's sprite, and every change is reported.
#pragma once

#include <memory>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"

namespace engine {
class Button;
class Image;
class Sprite;
}  // namespace engine

class ButtonSwitch : public engine::Behaviour {
public:
    /// Raised with the new state.
    using SwitchEvent = engine::Event<bool>;

    // Set in the scene.
    bool isOn = false;  ///< the state; a direct write takes effect at the next update
    std::shared_ptr<engine::Sprite> onSourceImage;   ///< shown while on
    std::shared_ptr<engine::Sprite> offSourceImage;  ///< shown while off
    SwitchEvent onValueChanged;                      ///< raised after every change

    ButtonSwitch() = default;

    /// The state.
    bool IsSwitch() const { return isOn; }
    /// Writing another state does what a click does; writing the present one does nothing.
    void SetIsSwitch(bool value);

    /// Flips the state, shows its sprite and raises onValueChanged (the button's click).
    void OnClick();

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void ShowSprite();

    engine::Ref<engine::Button> button;
    engine::Ref<engine::Image> image;
    bool preIsOn = false;
    int clickListener_ = 0;
};

void RegisterButtonSwitchTypes();

/*
 * Clicks, SetIsSwitch and direct writes to isOn all end in OnClick, which flips the state, updates
 * the sprite and notifies listeners; preIsOn holds the last applied state, so Update can spot a
 * direct write.
 */
#include "app/ui/button_switch.h"

#include "engine/core/log.h"
#include "engine/core/type_registry.h"
#include "engine/render/sprite.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"

void ButtonSwitch::SetIsSwitch(bool value) {
    if (value != isOn) OnClick();
}

void ButtonSwitch::OnClick() {
    isOn = !isOn;
    preIsOn = isOn;
    ShowSprite();
    // Raised last, so listeners find the state and sprite already updated; writing the same state
    // back from one does nothing.
    onValueChanged.Invoke(isOn);
}

void ButtonSwitch::Awake() {
    button = GetComponent<engine::Button>();
    image = GetComponent<engine::Image>();
    // The initial state is adopted without raising onValueChanged.
    preIsOn = isOn;
    ShowSprite();
    if (!button) {
        engine::LogError("ButtonSwitch::Awake(): '" + objectName() +
                         "' has no Button; clicks cannot switch it");
        return;
    }
    // The button may outlive this component: the listener checks that it is still there.
    engine::Ref<ButtonSwitch> self(this);
    clickListener_ = button->onClick.AddListener([self] {
        if (self) self->OnClick();
    });
}

void ButtonSwitch::Update() {
    // isOn was written directly (by data or code): apply it as a click would.
    if (isOn != preIsOn) {
        // Undo the write first, because OnClick flips: with true written over false, isOn returns
        // to false and OnClick makes it true.
        isOn = preIsOn;
        OnClick();
    }
}

void ButtonSwitch::OnDestroy() {
    if (button && clickListener_) button->onClick.RemoveListener(clickListener_);
    clickListener_ = 0;
}

void ButtonSwitch::ShowSprite() {
    // Without an image the switch still works, only unseen.
    if (image) image->sprite = isOn ? onSourceImage : offSourceImage;
}

void RegisterButtonSwitchTypes() {
    engine::TypeRegistry::Get()
        .Component<ButtonSwitch>("ButtonSwitch")
        .Field("isOn", &ButtonSwitch::isOn)
        .Field("onSourceImage", &ButtonSwitch::onSourceImage)
        .Field("offSourceImage", &ButtonSwitch::offSourceImage)
        .Field("onValueChanged", &ButtonSwitch::onValueChanged)
        .Method("OnClick", &ButtonSwitch::OnClick)
        .Method("SetIsSwitch", &ButtonSwitch::SetIsSwitch);
}

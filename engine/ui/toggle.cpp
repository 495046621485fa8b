#include "engine/ui/toggle.h"

#include "engine/ui/graphic.h"
#include "engine/ui/toggle_group.h"

namespace engine {

void Toggle::SetIsOn(bool value) {
    Set(value, true);
}
void Toggle::SetIsOnWithoutNotify(bool value) {
    Set(value, false);
}

void Toggle::Set(bool value, bool sendCallback) {
    if (isOn_ == value) return;
    isOn_ = value;
    ToggleGroup* g = group_.Get();
    if (g && g->isActiveAndEnabled() && isActiveAndEnabled()) {
        // A group that does not allow switch-off keeps its last toggle on.
        if (isOn_ || (!g->AnyTogglesOn() && !g->allowSwitchOff)) {
            isOn_ = true;
            Ref<Toggle> self(this);
            g->NotifyToggleOn(this, sendCallback);
            if (!self) return;  // a listener of another toggle destroyed this one
        }
    }
    PlayEffect(toggleTransition == ToggleTransition::None);
    if (isOn_ != value) return;  // kept on by the group: nothing changed
    if (sendCallback) onValueChanged.Invoke(isOn_);
}

void Toggle::SetGroup(ToggleGroup* newGroup) {
    if (ToggleGroup* old = group_.Get()) old->UnregisterToggle(this);
    group_ = newGroup;
    if (newGroup && isActiveAndEnabled()) {
        newGroup->RegisterToggle(this);
        if (isOn_) newGroup->NotifyToggleOn(this);
    }
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    if (ToggleGroup* g = group_.Get()) {
        g->RegisterToggle(this);
        Ref<Toggle> self(this);
        if (isOn_ && g->isActiveAndEnabled()) g->NotifyToggleOn(this);
        if (!self) return;  // a listener of another toggle destroyed this one
    }
    PlayEffect(true);
}

void Toggle::OnDisable() {
    if (ToggleGroup* g = group_.Get()) g->UnregisterToggle(this);
    Selectable::OnDisable();
}

void Toggle::Start() {
    PlayEffect(true);
}

void Toggle::PlayEffect(bool instant) {
    if (Graphic* g = graphic.Get())
        g->CrossFadeAlpha(isOn_ ? 1.0f : 0.0f, instant ? 0.0f : 0.1f, true);
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    SetIsOn(!isOn_);
}

}  // namespace engine

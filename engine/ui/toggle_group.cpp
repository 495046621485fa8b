#include "engine/ui/toggle_group.h"

#include <algorithm>

#include "engine/ui/toggle.h"

namespace engine {

void ToggleGroup::RegisterToggle(Toggle* toggle) {
    if (!toggle) return;
    for (const auto& t : toggles_)
        if (t.Get() == toggle) return;
    toggles_.push_back(toggle);
}

void ToggleGroup::UnregisterToggle(Toggle* toggle) {
    toggles_.erase(
        std::remove_if(toggles_.begin(), toggles_.end(),
                       [toggle](const Ref<Toggle>& t) { return !t || t.Get() == toggle; }),
        toggles_.end());
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (const auto& t : toggles_)
        if (t && t->isOn()) out.push_back(t.Get());
    return out;
}

bool ToggleGroup::AnyTogglesOn() const {
    return GetFirstActiveToggle() != nullptr;
}

Toggle* ToggleGroup::GetFirstActiveToggle() const {
    for (const auto& t : toggles_)
        if (t && t->isOn()) return t.Get();
    return nullptr;
}

bool ToggleGroup::CanTurnOff(const Toggle* toggle) const {
    if (allowSwitchOff) return true;
    for (const auto& t : toggles_)
        if (t && t.Get() != toggle && t->isOn()) return true;
    return false;
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool sendCallback) {
    // Turning others off raises their events, whose listeners may change the group: walk a copy.
    const auto list = toggles_;
    for (const auto& t : list) {
        if (!t || t.Get() == toggle) continue;
        if (sendCallback)
            t->SetIsOn(false);
        else
            t->SetIsOnWithoutNotify(false);
    }
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    const bool old = allowSwitchOff;
    allowSwitchOff = true;
    const auto list = toggles_;
    for (const auto& t : list) {
        if (!t) continue;
        if (sendCallback)
            t->SetIsOn(false);
        else
            t->SetIsOnWithoutNotify(false);
    }
    allowSwitchOff = old;
}

void ToggleGroup::EnsureValidState() {
    if (!allowSwitchOff && !AnyTogglesOn() && !toggles_.empty()) {
        for (const auto& t : toggles_)
            if (t) {
                t->SetIsOn(true);
                break;
            }
    }
    const auto on = ActiveToggles();
    for (size_t i = 1; i < on.size(); ++i) on[i]->SetIsOn(false);
}

}  // namespace engine

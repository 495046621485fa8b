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

bool ToggleGroup::Holds(const Toggle* toggle) const {
    for (const auto& t : toggles_)
        if (t.Get() == toggle) return true;
    return false;
}

void ToggleGroup::TurnOthersOff(const Toggle* keep, bool sendCallback) {
    // Each change raises the toggle's event, and its listeners may destroy toggles, take them
    // out of this group or destroy the group: walk a snapshot by index and re-check the group
    // and each toggle (alive, still a member) after every callback.
    Ref<ToggleGroup> self(this);
    const std::vector<Ref<Toggle>> snapshot = toggles_;
    for (size_t i = 0; i < snapshot.size(); ++i) {
        if (!self) return;
        Toggle* t = snapshot[i].Get();
        if (!t || t == keep || !Holds(t)) continue;
        if (sendCallback)
            t->SetIsOn(false);
        else
            t->SetIsOnWithoutNotify(false);
    }
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool sendCallback) {
    TurnOthersOff(toggle, sendCallback);
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    const bool old = allowSwitchOff;
    allowSwitchOff = true;
    Ref<ToggleGroup> self(this);
    TurnOthersOff(nullptr, sendCallback);
    if (self) allowSwitchOff = old;  // a listener may have destroyed the group
}

void ToggleGroup::EnsureValidState() {
    Ref<ToggleGroup> self(this);
    if (!allowSwitchOff && !AnyTogglesOn() && !toggles_.empty()) {
        // Take a ref out of the list: the event raised may change the list.
        Ref<Toggle> first;
        for (const auto& t : toggles_)
            if (t) {
                first = t;
                break;
            }
        if (first) first->SetIsOn(true);
    }
    if (!self) return;
    // Several on: the first stays on (turning a toggle off that is off already does nothing).
    if (Toggle* keep = GetFirstActiveToggle()) TurnOthersOff(keep, true);
}

}  // namespace engine

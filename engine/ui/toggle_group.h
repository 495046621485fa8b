// Keeps at most one of its toggles on: turning one on turns the others off; without
// allowSwitchOff one stays on.
#pragma once

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace engine {

class Toggle;

class ToggleGroup : public Behaviour {
public:
    /// Whether clicking the toggle that is on may turn it off (leaving none on).
    bool allowSwitchOff = false;

    /// Toggles that are on, in registration order.
    std::vector<Toggle*> ActiveToggles() const;
    bool AnyTogglesOn() const;
    Toggle* GetFirstActiveToggle() const;
    /// Turns every toggle off (raising their events).
    void SetAllTogglesOff(bool sendCallback = true);
    /// Turns the others off because `toggle` came on.
    void NotifyToggleOn(Toggle* toggle, bool sendCallback = true);
    void RegisterToggle(Toggle* toggle);
    void UnregisterToggle(Toggle* toggle);
    /// Whether `toggle` may go off: a group that does not allow switch-off keeps its last on.
    bool CanTurnOff(const Toggle* toggle) const;
    /// Without allowSwitchOff: turns the first toggle on if none is; keeps one if several are.
    void EnsureValidState();
    const std::vector<Ref<Toggle>>& toggles() const { return toggles_; }

protected:
    void Start() override { EnsureValidState(); }

private:
    bool Holds(const Toggle* toggle) const;
    /// Turns every toggle but `keep` off, safe against listeners that change the group.
    void TurnOthersOff(const Toggle* keep, bool sendCallback);

    std::vector<Ref<Toggle>> toggles_;
};

}  // namespace engine

// An on/off switch: clicking flips it; its graphic shows while on; onValueChanged is raised
// only when the value changes. In a group, turning it on turns the others off.
#pragma once

#include "engine/core/event.h"
#include "engine/ui/selectable.h"

namespace engine {

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
public:
    enum class ToggleTransition { None, Fade };

    Event<bool> onValueChanged;
    /// Shown while the toggle is on.
    Ref<Graphic> graphic;
    ToggleTransition toggleTransition = ToggleTransition::Fade;

    bool isOn() const { return isOn_; }
    /// Sets the value, keeps the group consistent and raises onValueChanged on a change.
    void SetIsOn(bool value);
    /// Sets the value (and the group) without raising onValueChanged.
    void SetIsOnWithoutNotify(bool value);
    ToggleGroup* group() const { return group_.Get(); }
    /// Moves the toggle into a group (null: none).
    void SetGroup(ToggleGroup* group);

    void OnPointerClick(PointerEventData& eventData) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

private:
    friend void RegisterUiTypes();
    friend class ToggleGroup;
    void Set(bool value, bool sendCallback);
    void PlayEffect(bool instant);

    bool isOn_ = true;
    Ref<ToggleGroup> group_;
};

}  // namespace engine

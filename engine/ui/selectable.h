// Base of the controls: interactable flag and a colour tint of the target graphic that
// follows the control's state (normal, highlighted, pressed while a finger is down on it,
// selected, disabled), faded over fadeDuration.
#pragma once

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/ui/event_handlers.h"

namespace engine {

class Graphic;

/// Tint colours of a selectable's states.
struct ColorBlock {
    Color normalColor = Color::white();
    Color highlightedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};
    Color pressedColor{0.7843137f, 0.7843137f, 0.7843137f, 1};
    Color selectedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};
    Color disabledColor{0.7843137f, 0.7843137f, 0.7843137f, 0.5019608f};
    /// Multiplies the tint (1..5).
    float colorMultiplier = 1;
    /// Seconds a tint change takes; 0 is instant.
    float fadeDuration = 0.1f;
};

class Selectable : public Behaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
public:
    enum class Transition { None, ColorTint };
    enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

    Transition transition = Transition::ColorTint;
    ColorBlock colors;
    /// The graphic tinted (and hit) for this control.
    Ref<Graphic> targetGraphic;

    bool interactable() const { return interactable_; }
    void SetInteractable(bool value);
    /// Interactable, active and enabled.
    bool IsInteractable() const;
    SelectionState currentSelectionState() const;
    /// Selects this control in the current event system.
    void Select();

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;

    /// Every enabled selectable on an active object, in the order they were enabled.
    static std::vector<Selectable*> allSelectables();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    /// Applies the tint of a state.
    virtual void DoStateTransition(SelectionState state, bool instant);
    void RefreshState(bool instant);
    bool isPointerDown() const { return pointerDown_; }

private:
    friend void RegisterUiTypes();
    bool interactable_ = true;
    bool pointerDown_ = false;
    bool pointerInside_ = false;
    bool hasShownState_ = false;
    SelectionState shownState_ = SelectionState::Normal;
};

}  // namespace engine

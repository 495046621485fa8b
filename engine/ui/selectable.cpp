/*
 * Keeps a control's tint in line with its pointer, selection and interactable state. Handlers
 * change a flag and call RefreshState(), which derives the state and starts a transition only if
 * it differs from the one last shown. Update() repeats that check, which catches changes made
 * elsewhere, such as the selection moving to another object. OnEnable() and OnDisable() add and
 * remove the control in a registry held by UiState.
 */
#include "engine/ui/selectable.h"

#include <algorithm>

#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_state.h"

namespace engine {

namespace {
std::vector<Ref<Selectable>>& Registry() {
    return UiState::Get().selectables;
}

void Unregister(const Selectable* s) {
    auto& r = Registry();
    // The same sweep drops entries whose object no longer exists.
    r.erase(std::remove_if(r.begin(), r.end(),
                           [s](const Ref<Selectable>& e) { return !e || e.Get() == s; }),
            r.end());
}
}  // namespace

std::vector<Selectable*> Selectable::allSelectables() {
    std::vector<Selectable*> out;
    for (const auto& r : Registry())
        if (r) out.push_back(r.Get());
    return out;
}

void Selectable::Awake() {
    if (auto* rt = dynamic_cast<RectTransform*>(transform())) rt->ApplyPendingPose();
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable() {
    auto& r = Registry();
    if (std::none_of(r.begin(), r.end(),
                     [this](const Ref<Selectable>& e) { return e.Get() == this; }))
        r.push_back(this);
    // Forgetting the shown state makes the next refresh apply its tint even if the state is the
    // same as before.
    hasShownState_ = false;
    RefreshState(true);
}

void Selectable::OnDisable() {
    Unregister(this);
    pointerDown_ = pointerInside_ = false;
    // Bypasses RefreshState(), which could derive Disabled or Selected here; the graphic must be
    // left with the normal tint.
    DoStateTransition(SelectionState::Normal, true);
    hasShownState_ = false;
}

void Selectable::Update() {
    RefreshState(false);
}

void Selectable::SetInteractable(bool value) {
    if (interactable_ == value) return;
    interactable_ = value;
    // Without this, a control turned off while held and then on again would show as pressed.
    if (!value) pointerDown_ = false;
    RefreshState(false);
}

bool Selectable::IsInteractable() const {
    return interactable_;
}

Selectable::SelectionState Selectable::currentSelectionState() const {
    // The first match wins, so a control that is pressed, selected and hovered shows Pressed.
    // After the release it shows Selected, not Highlighted, as long as it keeps the selection.
    if (!IsInteractable()) return SelectionState::Disabled;
    if (pointerDown_) return SelectionState::Pressed;
    const EventSystem* es = EventSystem::current();
    if (es && sceneObject() && es->currentSelectedGameObject() == sceneObject())
        return SelectionState::Selected;
    if (pointerInside_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::RefreshState(bool instant) {
    const SelectionState s = currentSelectionState();
    if (hasShownState_ && s == shownState_) return;
    hasShownState_ = true;
    shownState_ = s;
    DoStateTransition(s, instant);
}

void Selectable::DoStateTransition(SelectionState state, bool instant) {
    if (transition != Transition::ColorTint || !targetGraphic) return;
    Color c = colors.normalColor;
    switch (state) {
        case SelectionState::Normal:
            c = colors.normalColor;
            break;
        case SelectionState::Highlighted:
            c = colors.highlightedColor;
            break;
        case SelectionState::Pressed:
            c = colors.pressedColor;
            break;
        case SelectionState::Selected:
            c = colors.selectedColor;
            break;
        case SelectionState::Disabled:
            c = colors.disabledColor;
            break;
    }
    targetGraphic->CrossFadeColor(c * colors.colorMultiplier, instant ? 0 : colors.fadeDuration,
                                  true, true);
}

void Selectable::Select() {
    if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(sceneObject());
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (!IsInteractable()) return;
    Select();
    pointerDown_ = true;
    RefreshState(false);
}

void Selectable::OnPointerUp(PointerEventData&) {
    pointerDown_ = false;
    RefreshState(false);
}

void Selectable::OnPointerEnter(PointerEventData&) {
    // Hover is tracked even while the control is not interactable: Disabled hides it, and it can
    // show once SetInteractable(true) refreshes the state.
    pointerInside_ = true;
    RefreshState(false);
}

void Selectable::OnPointerExit(PointerEventData&) {
    pointerInside_ = false;
    RefreshState(false);
}

}  // namespace engine

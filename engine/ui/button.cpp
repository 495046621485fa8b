/*
 * Pointer clicks and direct presses share one interactability check before onClick.
 */
#include "engine/ui/button.h"

namespace engine {

void Button::Press() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData&) {
    Press();
}

}  // namespace engine

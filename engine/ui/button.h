// A push button: raises onClick when a finger is pressed and released over it.
#pragma once

#include "engine/core/event.h"
#include "engine/ui/selectable.h"

namespace engine {

class Button : public Selectable, public IPointerClickHandler {
public:
    Event<> onClick;

    /// Clicks the button from code or data (nothing while it is not interactable).
    void Press();
    void OnPointerClick(PointerEventData& eventData) override;
};

}  // namespace engine

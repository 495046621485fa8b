/*
 * Creates the shared UI state on first use and empties it together with the renderer.
 */
#include "engine/ui/ui_state.h"

#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_renderer.h"

namespace engine {

UiState& UiState::Get() {
    static UiState state;
    return state;
}

void ResetUiState() {
    // Assigns in place, so references from Get() stay valid but iterators into its lists do not.
    UiState::Get() = UiState{};
    UiRenderer::Instance().Reset();
}

}  // namespace engine

// What the UI layer keeps between frames for the running world, held in one place so that it
// can be emptied when a world ends or begins: the event systems in the order they were
// enabled, and the enabled canvases and selectables.
#pragma once

#include <vector>

#include "engine/core/ref.h"

namespace engine {

class Canvas;
class EventSystem;
class Selectable;

struct UiState {
    /// Enabled event systems, the most recently enabled last.
    std::vector<Ref<EventSystem>> eventSystems;
    /// Enabled canvases, in the order they were enabled.
    std::vector<Ref<Canvas>> canvases;
    /// Enabled selectables on active objects, in the order they were enabled.
    std::vector<Ref<Selectable>> selectables;

    /// The process's one instance.
    static UiState& Get();
};

/// Empties the UI state and the UI renderer's draw lists and device meshes, as at start-up.
/// The glyph atlases' textures stay, as the atlases do: a run would only make them again.
void ResetUiState();

}  // namespace engine

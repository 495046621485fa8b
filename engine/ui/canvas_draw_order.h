// The order the UI draws in, shared by the renderer and the event system: groups of
// graphics (one per root canvas, plus one per nested canvas that overrides sorting),
// sorted by sorting layer and order; graphics of a group in hierarchy order.
#pragma once

#include <vector>

#include "engine/ui/canvas.h"

namespace engine {

class Graphic;

struct CanvasDrawGroup {
    /// The canvas whose order the group draws with.
    Canvas* canvas = nullptr;
    /// The root canvas (render mode, camera, scale).
    Canvas* root = nullptr;
    RenderMode mode = RenderMode::ScreenSpaceOverlay;
    Camera* camera = nullptr;
    /// The sorting layer's value (see SortingLayer) and the order in it.
    int sortingLayer = 0;
    int sortingOrder = 0;
    /// The group draws among its camera's renderers (Canvas::sortsAmongRenderers).
    bool sortsAmongRenderers = false;
    std::vector<Graphic*> graphics;
};

class CanvasDrawOrder {
public:
    /// Every group of active, enabled graphics: camera and world canvases first (by camera
    /// depth, then sorting layer and order), overlay canvases after them (by sorting layer
    /// and order), each later group drawn over the earlier ones.
    static std::vector<CanvasDrawGroup> Collect();
    /// Collect into `groups`, reusing its elements' storage (nothing is allocated once the
    /// vectors have grown to the scene's size).
    static void Collect(std::vector<CanvasDrawGroup>& groups);
};

}  // namespace engine

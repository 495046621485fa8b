#include "engine/ui/canvas_draw_order.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/render/sorting_layers.h"
#include "engine/ui/graphic.h"

namespace engine {

namespace {
bool StartsOwnGroup(const SceneObject* o) {
    for (auto* c : o->GetComponents<Canvas>())
        if (c->enabled() && c->overrideSorting) return true;
    return false;
}

void Walk(const SceneObject* o, bool isStart, std::vector<Graphic*>& out) {
    if (!isStart && StartsOwnGroup(o)) return;
    for (auto* g : o->GetComponents<Graphic>())
        if (g->isActiveAndEnabled()) out.push_back(g);
    for (const auto& c : o->children())
        if (c->activeSelf()) Walk(c.get(), false, out);
}
}  // namespace

std::vector<CanvasDrawGroup> CanvasDrawOrder::Collect() {
    std::vector<CanvasDrawGroup> groups;
    for (Canvas* c : Canvas::activeCanvases()) {
        const bool root = c->isRootCanvas();
        if (!root && !c->overrideSorting) continue;
        CanvasDrawGroup g;
        g.canvas = c;
        g.root = c->rootCanvas();
        g.mode = c->effectiveRenderMode();
        g.camera = c->eventCamera();
        g.sortingLayer = SortingLayer::GetLayerValueFromName(c->sortingLayerName);
        g.sortingOrder = c->sortingOrder;
        g.sortsAmongRenderers = c->sortsAmongRenderers();
        Walk(c->sceneObject(), true, g.graphics);
        groups.push_back(std::move(g));
    }
    // Cameras draw before overlays; stable so that equal orders keep the enable order.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const CanvasDrawGroup& a, const CanvasDrawGroup& b) {
                         const bool ao = a.mode == RenderMode::ScreenSpaceOverlay,
                                    bo = b.mode == RenderMode::ScreenSpaceOverlay;
                         if (ao != bo) return !ao;
                         if (!ao) {
                             const float da = a.camera ? a.camera->depth : 0,
                                         db = b.camera ? b.camera->depth : 0;
                             if (da != db) return da < db;
                         }
                         if (a.sortingLayer != b.sortingLayer)
                             return a.sortingLayer < b.sortingLayer;
                         return a.sortingOrder < b.sortingOrder;
                     });
    return groups;
}

}  // namespace engine

/*
 * Builds the draw list of the UI: one group per root or sorting-overriding canvas, each with its
 * sort keys and a flat list of graphics. Collect fills the groups while Walk gathers their
 * graphics, then DrawsBefore orders them in place. The canvas, camera and graphic pointers are not
 * owned, so a list must not outlive the scene objects it was collected from.
 */
#include "engine/ui/canvas_draw_order.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/render/sorting_layers.h"
#include "engine/ui/graphic.h"

namespace engine {

namespace {
// A disabled canvas, or one that does not override sorting, does not cut the walk: its graphics
// join the enclosing group.
bool StartsOwnGroup(const SceneObject* o) {
    for (const auto& component : o->components())
        if (auto* c = dynamic_cast<Canvas*>(component.get());
            c && c->enabled() && c->overrideSorting)
            return true;
    return false;
}

// Visits a parent before its children, so children land later in the list and draw on top. isStart
// exempts the group's own canvas, which would otherwise end its own walk when it overrides
// sorting.
void Walk(const SceneObject* o, bool isStart, std::vector<Graphic*>& out) {
    if (!isStart && StartsOwnGroup(o)) return;
    for (const auto& component : o->components())
        if (auto* g = dynamic_cast<Graphic*>(component.get()); g && g->isActiveAndEnabled())
            out.push_back(g);
    for (const auto& c : o->children())
        if (c->activeSelf()) Walk(c.get(), false, out);
}

bool DrawsBefore(const CanvasDrawGroup& a, const CanvasDrawGroup& b) {
    const bool ao = a.mode == RenderMode::ScreenSpaceOverlay,
               bo = b.mode == RenderMode::ScreenSpaceOverlay;
    if (ao != bo) return !ao;
    // Camera depth matters only between two non-overlay groups; a missing camera counts as depth
    // 0.
    if (!ao) {
        const float da = a.camera ? a.camera->depth : 0, db = b.camera ? b.camera->depth : 0;
        if (da != db) return da < db;
    }
    if (a.sortingLayer != b.sortingLayer) return a.sortingLayer < b.sortingLayer;
    // Equal keys must give false both ways, or the sort would swap ties and lose their order.
    return a.sortingOrder < b.sortingOrder;
}
}  // namespace

std::vector<CanvasDrawGroup> CanvasDrawOrder::Collect() {
    std::vector<CanvasDrawGroup> groups;
    Collect(groups);
    return groups;
}

void CanvasDrawOrder::Collect(std::vector<CanvasDrawGroup>& groups) {
    size_t used = 0;
    Canvas::ForEachActiveCanvas([&](Canvas* c) {
        const bool root = c->isRootCanvas();
        if (!root && !c->overrideSorting) return;
        if (used == groups.size()) groups.emplace_back();
        CanvasDrawGroup& g = groups[used++];
        g.graphics.clear();
        // The element may be left over from an earlier call, so each field has to be assigned
        // here; a new field needs a line too.
        g.canvas = c;
        g.root = c->rootCanvas();
        g.mode = c->effectiveRenderMode();
        g.camera = c->eventCamera();
        g.sortingLayer = SortingLayer::GetLayerValueFromName(c->sortingLayerName);
        g.sortingOrder = c->sortingOrder;
        g.sortsAmongRenderers = c->sortsAmongRenderers();
        Walk(c->sceneObject(), true, g.graphics);
    });
    // Groups beyond this frame's are dropped (a steady scene keeps the same number).
    groups.resize(used);
    // Cameras draw before overlays; stable so that equal orders keep the enable order. An
    // insertion sort: stable without a temporary buffer, and there are a handful of groups.
    for (size_t i = 1; i < groups.size(); ++i)
        for (size_t j = i; j > 0 && DrawsBefore(groups[j], groups[j - 1]); --j)
            std::swap(groups[j], groups[j - 1]);
}

}  // namespace engine

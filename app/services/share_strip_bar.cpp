/*
 * Each late update measures how far the parent strip's edges lie inside the root canvas, converts
 * those gaps to the strip's local units and writes them as this element's offsets.
 */
#include "app/services/share_strip_bar.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

void ShareStripBar::LateUpdate() {
    auto* rect = dynamic_cast<engine::RectTransform*>(transform());
    auto* strip = rect ? dynamic_cast<engine::RectTransform*>(rect->parent()) : nullptr;
    const engine::Canvas* canvas = GetComponentInParent<engine::Canvas>();
    const engine::Canvas* root = canvas ? canvas->rootCanvas() : nullptr;
    auto* screen = root ? dynamic_cast<engine::RectTransform*>(root->transform()) : nullptr;
    if (!strip || !screen) {
        engine::LogError("ShareStripBar::LateUpdate(): '" + sceneObject()->name() +
                         "' needs a UI parent on a canvas");
        // Disabling stops the updates, so the error is not logged again every frame.
        SetEnabled(false);
        return;
    }
    engine::Vector3 s[4], c[4];
    strip->GetWorldCorners(s);
    screen->GetWorldCorners(c);
    const engine::Vector3 scale = strip->lossyScale();
    // The negated tests also reject NaN; the divisions below need a positive scale.
    if (!(scale.x > 0) || !(scale.y > 0)) return;
    // A gap of 30 world units at scale 2 gives 15; a strip reaching past the canvas gives 0, so
    // the bar never shrinks inside it.
    const float left = std::max(0.0f, (s[0].x - c[0].x) / scale.x);
    const float right = std::max(0.0f, (c[2].x - s[2].x) / scale.x);
    const float bottom = std::max(0.0f, (s[0].y - c[0].y) / scale.y);
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    rect->pivot = {0.5f, 0.5f};
    rect->SetOffsetMin({-left, -bottom});
    rect->SetOffsetMax({right, 0});
}

void RegisterShareStripBarTypes() {
    engine::TypeRegistry::Get().Component<ShareStripBar>("ShareStripBar");
}

/*
 * Sizes one edge bar from the fitter on its canvas and, for a tiled image, trades size against
 * local scale to limit the number of tiles. When a fit is due, Setting first lets the canvas's own
 * fitter run, then has GetRect compute position, size and scale, and writes them back together
 * with the anchor corner. The static GetRect uses no bar's state, so it serves callers that have
 * no CanvasMaskBar.
 */
#include "app/layout/canvas_mask_bar.h"

#include "app/layout/canvas_in_safe_area.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"
#include "engine/render/sprite.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace Vorlent {

namespace {
using Anchor = SafeAreaHelper::Anchor;

/// The corner of the parent each edge's bar is anchored and pivoted at.
bool CornerOf(Anchor anchor, engine::Vector2& corner) {
    // An anchor outside the four edges leaves `corner` untouched and returns false, so Setting
    // keeps the present anchors and pivot.
    switch (anchor) {
        case Anchor::Left:
            corner = {0, 0};
            return true;
        case Anchor::Right:
            corner = {1, 0};
            return true;
        case Anchor::Top:
            corner = {0, 1};
            return true;
        case Anchor::Bottom:
            corner = {0, 0};
            return true;
    }
    return false;
}
}  // namespace

void CanvasMaskBar::LateUpdate() {
    if (!fit_.Due()) return;
    Setting();
    fit_.Done();
}

void CanvasMaskBar::Setting() {
    auto* rect = dynamic_cast<engine::RectTransform*>(transform());
    if (!rect) {
        engine::LogError("CanvasMaskBar::Setting(): '" + sceneObject()->name() +
                         "' has no rect transform");
        return;
    }
    // The bar reads its canvas's size and scaling: the canvas's fitter sets them first,
    // whichever of the two runs first in this frame.
    if (auto* canvas = GetComponentInParent<engine::Canvas>()) {
        // An inactive or disabled fitter is not run here, though GetRect still reads its settings.
        if (auto* fit = canvas->GetComponent<CanvasInSafeArea>(); fit && fit->isActiveAndEnabled())
            fit->FitIfDue();
        canvas->rootCanvas()->UpdateRootRect();
    }
    // The current values serve as defaults: without a canvas or its CanvasInSafeArea, GetRect
    // leaves them alone and writing them back changes nothing.
    engine::Vector2 position = rect->anchoredPosition;
    engine::Vector2 sizeDelta = rect->sizeDelta;
    engine::Vector3 localScale = rect->localScale();
    GetRect(position, sizeDelta, localScale);
    rect->anchoredPosition = position;
    rect->sizeDelta = sizeDelta;
    rect->SetLocalScale(localScale);
    engine::Vector2 corner;
    if (CornerOf(anchor, corner)) {
        // Anchors and pivot share the corner, so the bar grows inward from it and the tile scale
        // does not pull it off the edge.
        rect->anchorMin = corner;
        rect->anchorMax = corner;
        rect->pivot = corner;
    }
}

void CanvasMaskBar::GetRect(engine::Vector2& position, engine::Vector2& sizeDelta,
                            engine::Vector3& localScale) const {
    const engine::Canvas* canvas = GetComponentInParent<engine::Canvas>();
    if (!canvas || !canvas->sceneObject()) return;
    const auto* safeArea = canvas->sceneObject()->GetComponent<CanvasInSafeArea>();
    if (!safeArea) return;
    GetRect(position, sizeDelta, localScale, anchor, useSafe, useDeviceSafe, inSafeRect, *safeArea,
            baseTileSize, maxTileSize, GetComponent<engine::Image>());
}

void CanvasMaskBar::GetRect(engine::Vector2& position, engine::Vector2& sizeDelta,
                            engine::Vector3& localScale, Anchor targetAnchor, bool targetUseSafe,
                            bool targetUseDeviceSafe, bool targetInSafeRect,
                            const CanvasInSafeArea& safeArea, float baseTileSize, float maxTileSize,
                            const engine::Image* image) {
    // The final true matches the margins CanvasInSafeArea::Setting fits with, so the bar ends
    // where the fitted area begins.
    CanvasInSafeArea::GetOutRect(position, sizeDelta, targetAnchor, targetUseSafe,
                                 targetUseDeviceSafe, targetInSafeRect, safeArea, true);
    localScale.x = 1;
    localScale.y = 1;
    const engine::Sprite* sprite = image ? image->sprite.get() : nullptr;
    // The negated comparisons reject NaN as well; a bar that stops here keeps its full size at
    // scale 1.
    if (!(targetUseSafe || targetUseDeviceSafe) || !sprite ||
        image->type != engine::Image::Type::Tiled || !(sprite->rect.width > 0) ||
        !(maxTileSize >= 0.01f) || !(baseTileSize >= 0.01f) || !(sprite->rect.height > 0))
        return;
    const float tw = sprite->rect.width, th = sprite->rect.height;
    const float ppu = image->pixelsPerUnit();
    // Dividing the size by sigma and scaling by sigma keeps the bar's size on screen while
    // its tiles grow sigma times: the tighter of the two tile bounds decides.
    if (targetAnchor == Anchor::Left || targetAnchor == Anchor::Right) {
        // Example with ppu 1, a 32 x 32 sprite, a 160 x 1280 bar and tile settings 1 and 10: the
        // scales are 5 and 4, sigma is 5, and the new size 32 x 256 shows 1 tile across and 8
        // along. A 60-wide bar gives 1.875 and 4, so sigma is 4 and less than one tile fits
        // across.
        localScale.x = (sizeDelta.x / tw) / baseTileSize * ppu;
        localScale.y = (sizeDelta.y / th) / maxTileSize * ppu;
        float sigma = localScale.x;
        // The floor keeps the divisions below finite when the gap has no thickness.
        if (sigma < 0.01f) sigma = 0.01f;
        if (sigma < localScale.y) sigma = localScale.y;
        localScale.x = sigma;
        sizeDelta.x = sizeDelta.x / sigma;
        localScale.y = sigma;
        sizeDelta.y = sizeDelta.y / sigma;
    } else if (targetAnchor == Anchor::Top || targetAnchor == Anchor::Bottom) {
        // Here the thickness is y, so baseTileSize bounds y and maxTileSize bounds x.
        localScale.y = (sizeDelta.y / th) / baseTileSize * ppu;
        localScale.x = (sizeDelta.x / tw) / maxTileSize * ppu;
        float sigma = localScale.y;
        if (sigma < 0.01f) sigma = 0.01f;
        if (sigma < localScale.x) sigma = localScale.x;
        localScale.y = sigma;
        sizeDelta.y = sizeDelta.y / sigma;
        localScale.x = sigma;
        sizeDelta.x = sizeDelta.x / sigma;
    }
}

void RegisterCanvasMaskBarTypes(engine::TypeRegistry& registry) {
    registry.Component<CanvasMaskBar>("CanvasMaskBar")
        .Field("anchor", &CanvasMaskBar::anchor)
        .Field("useSafe", &CanvasMaskBar::useSafe)
        .Field("useDeviceSafe", &CanvasMaskBar::useDeviceSafe)
        .Field("inSafeRect", &CanvasMaskBar::inSafeRect)
        .Field("baseTileSize", &CanvasMaskBar::baseTileSize)
        .Field("maxTileSize", &CanvasMaskBar::maxTileSize);
}

}  // namespace Vorlent

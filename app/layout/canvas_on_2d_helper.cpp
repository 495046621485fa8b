/*
 * Sets up a canvas according to whether it is nested or outermost. A nested canvas gets only
 * sorting settings, and its rectangle is left alone. An outermost one has its anchors, pivot,
 * rotation and scale reset first, then takes a size and shift in scene units from its camera and,
 * if present, the camera's OrthographicSizer.
 */
#include "app/layout/canvas_on_2d_helper.h"

#include "app/layout/orthographic_sizer.h"
#include "engine/core/log.h"
#include "engine/core/type_registry.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/sorting_group.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace Vorlent {

void CanvasOn2DHelper::LateUpdate() {
    if (!fit_.Due()) return;
    Setting();
    fit_.Done();
}

void CanvasOn2DHelper::Setting() {
    auto* canvas = GetComponent<engine::Canvas>();
    if (!canvas) {
        engine::LogError("CanvasOn2DHelper::Setting(): '" + sceneObject()->name() +
                         "' has no canvas");
        return;
    }
    if (GetLastParent<engine::Canvas>() != canvas) {
        // Nested: draw where the enclosing group or sprite sorts among the scene's sprites.
        if (auto* group = GetLastParent<engine::SortingGroup>()) {
            canvas->overrideSorting = true;
            canvas->sortingLayerName = group->sortingLayerName;
            canvas->sortingOrder = group->sortingOrder;
            return;
        }
        // A sprite counts only when no sorting group encloses the canvas.
        auto* sprite = GetLastParent<engine::SpriteRenderer>();
        if (!sprite) {
            canvas->overrideSorting = false;
            return;
        }
        canvas->overrideSorting = true;
        canvas->sortingLayerName = sprite->sortingLayerName;
        canvas->sortingOrder = sprite->sortingOrder;
        return;
    }

    engine::RectTransform* rt = canvas->rectTransform();
    if (!rt) return;
    if (!withSafeArea) rt->SetAnchoredPosition3D({0, 0, 0});
    rt->anchorMin = {0, 0};
    rt->anchorMax = {0, 0};
    rt->pivot = {0.5f, 0.5f};
    rt->SetRotation(engine::Quaternion::identity());
    rt->SetLocalScale({1, 1, 1});
    if (!withSafeArea) {
        rt->sizeDelta = {1, 1};
        return;
    }
    const engine::Camera* camera = canvas->worldCamera.Get();
    // Without a camera the size and position stay as they were, though the resets above are
    // already made.
    if (!camera) return;
    const float o = camera->orthographicSize;
    const auto* sizer = camera->GetComponent<OrthographicSizer>();
    if (!sizer) {
        // orthographicSize is half the view's height, so the canvas covers the whole view.
        rt->sizeDelta = {(o + o) * camera->aspect(), o + o};
        return;
    }
    const float x2 = sizer->orthographicSizeX2;
    const float rx = sizer->canvasResolution.x, ry = sizer->canvasResolution.y;
    rt->sizeDelta = {(x2 + x2) * (rx / ry), x2 + x2};
    // A sizer without fixed margins shifts nothing.
    const RectOffset margins = sizer->safeRect.value_or(RectOffset{});
    const float dx = static_cast<float>(margins.left - margins.right);
    const float dy = static_cast<float>(margins.top - margins.bottom);
    // One design unit is 2 * o / ry and the centre moves by half the margin difference, which
    // leaves o / ry. With o 6.4, ry 1280 and a left margin of 100, x is 0.5; a top margin of 40
    // gives y -0.2.
    float x = (o / ry) * dx;
    float y = (-o / ry) * dy;
    const float sw = static_cast<float>(engine::Screen::width());
    const float sh = static_cast<float>(engine::Screen::height());
    // On a screen narrower than the design, the width sets the unit: o / ry times f equals o * (sw
    // / sh) / rx. A screen ratio of 0.45 against 0.5625 gives f 0.8, turning a shift of 0.5 into
    // 0.4.
    if (sw / sh < rx / ry) {
        const float f = (sw / sh) / (rx / ry);
        y = y * f;
        x = x * f;
    }
    rt->SetAnchoredPosition3D({x, y, 0});
}

void RegisterCanvasOn2DHelperTypes(engine::TypeRegistry& registry) {
    registry.Component<CanvasOn2DHelper>("CanvasOn2DHelper")
        .Field("withSafeArea", &CanvasOn2DHelper::withSafeArea);
}

}  // namespace Vorlent

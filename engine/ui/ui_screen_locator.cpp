/*
 * Turns the four world corners of a rect transform into screen points and returns the upright box
 * around them, so a rotated element gives its enclosing bounds.
 */
#include "engine/ui/ui_screen_locator.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"

namespace engine {

std::optional<Rect> UiScreenRectOf(SceneObject* object) {
    auto* rect = object ? dynamic_cast<RectTransform*>(object->transform()) : nullptr;
    Canvas* canvas = object ? object->GetComponentInParent<Canvas>() : nullptr;
    if (!rect || !canvas) return std::nullopt;
    Canvas* root = canvas->rootCanvas() ? canvas->rootCanvas() : canvas;
    // The root's rect is refreshed before the corners are read below, not after.
    root->UpdateRootRect();
    const Camera* camera = root->effectiveRenderMode() == RenderMode::ScreenSpaceOverlay
                               ? nullptr
                               : root->worldCamera.Get();
    Vector3 corners[4];
    rect->GetWorldCorners(corners);
    // The limits start inside out, so the first corner replaces all four; corners at x 10 and 30
    // end as x0 10 and x1 30.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const Vector3& c : corners) {
        const Vector2 s = RectTransformUtility::WorldToScreenPoint(camera, c);
        x0 = std::min(x0, s.x);
        y0 = std::min(y0, s.y);
        x1 = std::max(x1, s.x);
        y1 = std::max(y1, s.y);
    }
    return Rect::MinMax(x0, y0, x1, y1);
}

}  // namespace engine

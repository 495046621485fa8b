/*
 * Turns the margins of the camera's sizer into the offset of the design area's centre, converts it
 * from pixels to world units and writes it to this object's transform. A UI rectangle also gets
 * the design area's size, with its anchors, rotation and scale reset.
 */
#include "app/layout/safe_rect_on_2d.h"

#include <algorithm>

#include "app/layout/orthographic_sizer.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/type_registry.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"

namespace Vorlent {

void SafeRectOn2D::Start() {
    Setting();
    fit_.Done();
}

void SafeRectOn2D::LateUpdate() {
    if (!fit_.Due()) return;
    Setting();
    fit_.Done();
}

void SafeRectOn2D::Setting() {
    const engine::Camera* camera = targetCamera.Get();
    auto* sizer = camera ? camera->GetComponent<OrthographicSizer>() : nullptr;
    // The object keeps its placement here, and the callers still mark the fit as done, so nothing
    // is tried again until fit_ is due once more.
    if (!sizer || !sizer->safeRect) return;
    // The camera's size comes from the sizer: let it fit first, whichever started first.
    sizer->FitIfDue();
    const SafeAreaHelper::RectFloatOffset p = sizer->GetSafeRectOffset(true, true, true);
    const float h = p.Horizontal(), v = p.Vertical();
    const float left = std::max(0.0f, p.left + h * -0.5f);
    const float right = std::max(0.0f, p.right + h * -0.5f);
    const float top = std::max(0.0f, p.top + v * -0.5f);
    const float bottom = std::max(0.0f, p.bottom + v * -0.5f);
    const float o = camera->orthographicSize;
    // World units per pixel: a size of 6.25 on 2400 pixels shows 12.5 units. A top margin of 240
    // alone makes top 120, so y becomes -0.625; the sign is turned because a larger top margin
    // pushes the centre down.
    const float u = (o + o) / static_cast<float>(engine::Screen::height());
    const float x = (left - right) * u;
    const float y = -((top - bottom) * u);

    auto* rt = dynamic_cast<engine::RectTransform*>(transform());
    if (!rt) {
        transform()->SetPosition({x, y, 0});
        return;
    }
    const float x2 = sizer->orthographicSizeX2;
    const float rx = sizer->canvasResolution.x, ry = sizer->canvasResolution.y;
    rt->SetAnchoredPosition3D({0, 0, 0});
    rt->anchorMin = {0, 0};
    rt->anchorMax = {0, 0};
    rt->pivot = {0.5f, 0.5f};
    rt->SetRotation(engine::Quaternion::identity());
    rt->SetLocalScale({1, 1, 1});
    // A design height of 10 at 720x1280 gives a rectangle of 5.625 by 10.
    rt->sizeDelta = {x2 * (rx / ry), x2};
    rt->anchoredPosition = {x, y};
}

void RegisterSafeRectOn2DTypes(engine::TypeRegistry& registry) {
    registry.Component<SafeRectOn2D>("SafeRectOn2D")
        .Field("targetCamera", &SafeRectOn2D::targetCamera);
}

}  // namespace Vorlent

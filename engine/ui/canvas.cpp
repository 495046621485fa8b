/*
 * Keeps the list of enabled canvases in UiState and derives a canvas's root, order, mode, camera
 * and scale by walking up its parents. Mode, camera and scale are read from the root, so nested
 * canvases share them. UpdateRootRect turns them into the root's size and pose; it runs on enable,
 * in LateUpdate and from ForceUpdateCanvases.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/platform/screen.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_state.h"

namespace engine {

namespace {
std::vector<Ref<Canvas>>& Enabled() {
    return UiState::Get().canvases;
}

// Checks the component's own enabled flag, not whether its object is active.
Canvas* EnabledCanvasOn(const SceneObject* o) {
    for (const auto& c : o->components())
        if (auto* canvas = dynamic_cast<Canvas*>(c.get()); canvas && canvas->enabled())
            return canvas;
    return nullptr;
}
}  // namespace

// Returns the live list, so a callback that enables or disables a canvas changes it during a walk;
// ForEachActiveCanvas goes by index, which survives the vector reallocating.
const std::vector<Ref<Canvas>>& Canvas::enabledCanvases() {
    auto& list = Enabled();
    list.erase(std::remove_if(list.begin(), list.end(), [](const Ref<Canvas>& r) { return !r; }),
               list.end());
    return list;
}

std::vector<Canvas*> Canvas::activeCanvases() {
    auto& list = Enabled();
    list.erase(std::remove_if(list.begin(), list.end(), [](const Ref<Canvas>& r) { return !r; }),
               list.end());
    std::vector<Canvas*> out;
    for (const auto& r : list)
        if (r->isActiveAndEnabled()) out.push_back(r.Get());
    return out;
}

void Canvas::Awake() {
    if (auto* rt = rectTransform()) rt->ApplyPendingPose();
}

void Canvas::OnEnable() {
    auto& list = Enabled();
    // Removing itself first keeps the canvas listed once; enabling it again moves it to the end of
    // the order.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [this](const Ref<Canvas>& r) { return !r || r.Get() == this; }),
               list.end());
    list.push_back(this);
    UpdateRootRect();
}

void Canvas::OnDisable() {
    auto& list = Enabled();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [this](const Ref<Canvas>& r) { return !r || r.Get() == this; }),
               list.end());
}

RectTransform* Canvas::rectTransform() const {
    return dynamic_cast<RectTransform*>(transform());
}

// Disabled canvases above do not count, and a canvas without a scene object is its own root.
bool Canvas::isRootCanvas() const {
    const SceneObject* o = sceneObject();
    if (!o) return true;
    for (const SceneObject* p = o->parent(); p; p = p->parent())
        if (EnabledCanvasOn(p)) return false;
    return true;
}

Canvas* Canvas::rootCanvas() const {
    return root_.Get([this] {
        Canvas* root = const_cast<Canvas*>(this);
        const SceneObject* o = sceneObject();
        if (!o) return root;
        for (const SceneObject* p = o->parent(); p; p = p->parent())
            if (Canvas* c = EnabledCanvasOn(p)) {
                // Within a pass a canvas above that knows its root knows this one's.
                if (Canvas* const* known = c->root_.Find()) return *known;
                // The climb goes on after a match, so the last enabled canvas met, the outermost,
                // wins.
                root = c;
            }
        return root;
    });
}

// Without overrideSorting the nearest enabled canvas above decides by the same rule: under a root
// of order 0 and a nested canvas overriding with 5, a plain canvas inside the latter gets 5.
int Canvas::renderOrder() const {
    if (overrideSorting || isRootCanvas()) return sortingOrder;
    const SceneObject* o = sceneObject();
    for (const SceneObject* p = o ? o->parent() : nullptr; p; p = p->parent())
        if (Canvas* c = EnabledCanvasOn(p)) return c->renderOrder();
    return sortingOrder;
}

RenderMode Canvas::effectiveRenderMode() const {
    const Canvas* root = rootCanvas();
    if (root->renderMode == RenderMode::ScreenSpaceCamera && !root->worldCamera)
        return RenderMode::ScreenSpaceOverlay;
    return root->renderMode;
}

Camera* Canvas::eventCamera() const {
    const Canvas* root = rootCanvas();
    // The effective mode has already turned a camera canvas without a camera into an overlay, so
    // the ScreenSpaceCamera case has a camera to return.
    switch (effectiveRenderMode()) {
        case RenderMode::ScreenSpaceOverlay:
            return nullptr;
        case RenderMode::ScreenSpaceCamera:
            return root->worldCamera.Get();
        case RenderMode::WorldSpace:
            return root->worldCamera ? root->worldCamera.Get() : Camera::main();
    }
    return nullptr;
}

bool Canvas::sortsAmongRenderers() const {
    return overrideSorting && !isRootCanvas() &&
           effectiveRenderMode() != RenderMode::ScreenSpaceOverlay;
}

float Canvas::scaleFactor() const {
    const Canvas* root = rootCanvas();
    if (root->renderMode == RenderMode::WorldSpace) return 1;
    if (auto* scaler = root->GetComponent<CanvasScaler>(); scaler && scaler->enabled()) {
        Vector2 size{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
        // An overlay has no event camera and keeps the screen size; a camera canvas scales by its
        // camera's viewport.
        if (Camera* cam = root->eventCamera()) size = cam->pixelRect().size();
        return scaler->ComputeScaleFactor(size);
    }
    return root->scaleFactor_;
}

// Unlike scaleFactor, this heeds the scaler of a world-space root too.
float Canvas::referencePixelsPerUnit() const {
    const Canvas* root = rootCanvas();
    if (auto* scaler = root->GetComponent<CanvasScaler>();
        scaler && scaler->enabled() && scaler->referencePixelsPerUnit > 0)
        return scaler->referencePixelsPerUnit;
    return 100;
}

void Canvas::UpdateRootRect() {
    if (!isRootCanvas()) return;
    RectTransform* rt = rectTransform();
    if (!rt) return;
    const RenderMode mode = effectiveRenderMode();
    // A world-space canvas keeps the size and pose it was given.
    if (mode == RenderMode::WorldSpace) return;
    const float s = scaleFactor();
    Vector2 pixels{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    Camera* cam = mode == RenderMode::ScreenSpaceCamera ? worldCamera.Get() : nullptr;
    if (cam) pixels = cam->pixelRect().size();
    rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
    rt->pivot = {0.5f, 0.5f};
    // 1920x1080 pixels at a factor of 2 give 960x540 units; an overlay's worldScale of 2 then
    // stretches them back over the pixels.
    rt->sizeDelta = pixels / s;
    rt->anchoredPosition = {0, 0};
    Vector3 position{pixels.x * 0.5f, pixels.y * 0.5f, 0};
    Quaternion rotation = Quaternion::identity();
    float worldScale = s;
    if (cam) {
        const Transform* ct = cam->transform();
        position = ct->position() + ct->forward() * planeDistance;
        rotation = ct->rotation();
        // Height of the camera's view at planeDistance; an orthographic view is equally high at
        // any distance.
        const float viewHeight =
            cam->orthographic ? 2 * cam->orthographicSize
                              : 2 * planeDistance * std::tan(cam->fieldOfView * 0.5f * kDeg2Rad);
        // World units per canvas unit. With an orthographicSize of 5 the view is 10 high, so 1080
        // pixels at a factor of 2 give 10 / 540, about 0.0185.
        worldScale = pixels.y > 0 ? viewHeight / (pixels.y / s) : 1;
    }
    rt->SetPosition(position);
    rt->SetRotation(rotation);
    const Transform* parent = rt->parent();
    const Vector3 ps = parent ? parent->lossyScale() : Vector3::one();
    // Dividing by the parent's scale cancels it, so a worldScale of 1 under a parent scaled by 2
    // becomes a local 0.5. A zero axis leaves the value undivided.
    auto div = [](float a, float b) { return b != 0 ? a / b : a; };
    rt->SetLocalScale({div(worldScale, ps.x), div(worldScale, ps.y), div(worldScale, ps.z)});
}

// Nested canvases are visited too, but UpdateRootRect returns at once for them.
void Canvas::ForceUpdateCanvases() {
    ForEachActiveCanvas([](Canvas* c) { c->UpdateRootRect(); });
}

}  // namespace engine

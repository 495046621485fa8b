/*
 * Converts points between world, view, viewport and screen space, and finds the cameras of the
 * current world. World points pass through the view and projection matrices to the viewport, then
 * through pixelRect() to the screen; the way back undoes these steps without inverting the
 * projection. Everything is computed anew from the public fields, the transform and the target's
 * size, so a changed field counts from the next call.
 */
#include "engine/render/camera.h"

#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/platform/screen.h"
#include "engine/render/render_texture.h"

namespace engine {

Vector2 Camera::targetSize() const {
    if (targetTexture)
        return {static_cast<float>(targetTexture->width()),
                static_cast<float>(targetTexture->height())};
    return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

// Clamps the edges rather than the origin and size, so a viewport hanging over the target is cut,
// not shifted: x -0.5 with width 1 on a 540 pixel target covers 0 to 270.
Rect Camera::pixelRect() const {
    const Vector2 t = targetSize();
    const float x0 = mathf::Clamp01(rect.x), y0 = mathf::Clamp01(rect.y);
    const float x1 = mathf::Clamp01(rect.x + rect.width), y1 = mathf::Clamp01(rect.y + rect.height);
    return Rect::MinMax(x0 * t.x, y0 * t.y, x1 * t.x, y1 * t.y);
}

int Camera::pixelWidth() const {
    return static_cast<int>(std::lround(pixelRect().width));
}
int Camera::pixelHeight() const {
    return static_cast<int>(std::lround(pixelRect().height));
}

float Camera::aspect() const {
    // Zero or a negative value counts as not set.
    if (aspect_ > 0) return aspect_;
    const Rect r = pixelRect();
    return r.height > 0 ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    const Transform* t = transform();
    // The scale is fixed at one so that scaling the camera's object does not distort the view.
    const Matrix4x4 world =
        t ? Matrix4x4::TRS(t->position(), t->rotation(), Vector3::one()) : Matrix4x4::identity();
    // The flip turns the camera's +z into view -z: a point 5 units ahead has view z -5.
    return Matrix4x4::Scale({1, 1, -1}) * world.inverse();
}

Matrix4x4 Camera::projectionMatrix() const {
    if (orthographic) {
        const float h = orthographicSize, w = orthographicSize * aspect();
        return Matrix4x4::Ortho(-w, w, -h, h, nearClipPlane, farClipPlane);
    }
    return Matrix4x4::Perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const Vector3 view = worldToCameraMatrix().MultiplyPoint3x4(world);
    const Vector4 clip = projectionMatrix() * Vector4(view, 1);
    const float w = clip.w != 0 ? clip.w : 1e-20f;
    // Maps -1..1 to 0..1, and negates view z so that distance in front is positive.
    return {(clip.x / w + 1) * 0.5f, (clip.y / w + 1) * 0.5f, -view.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 vp) const {
    // Back through the view volume at distance z (the projection is not inverted so that a
    // point on the camera's own plane stays exact).
    const float nx = vp.x * 2 - 1, ny = vp.y * 2 - 1;
    Vector3 view;
    if (orthographic) {
        view = {nx * orthographicSize * aspect(), ny * orthographicSize, -vp.z};
    } else {
        const float tanHalf = std::tan(fieldOfView * 0.5f * kDeg2Rad);
        // Half the view's height at distance z is z * tanHalf. With a 60 degree field, z 10 and
        // viewport (0.5, 1), the view point is about (0, 5.77, -10).
        view = {nx * vp.z * tanHalf * aspect(), ny * vp.z * tanHalf, -vp.z};
    }
    return cameraToWorldMatrix().MultiplyPoint3x4(view);
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
    const Rect r = pixelRect();
    // An empty viewport gives 0 instead of a division by zero.
    return {r.width > 0 ? (s.x - r.x) / r.width : 0, r.height > 0 ? (s.y - r.y) / r.height : 0,
            s.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
    const Rect r = pixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

// Orthographic rays all run parallel to the camera's forward axis, while perspective rays fan out
// from the eye through the near plane.
Ray Camera::ViewportPointToRay(Vector3 vp) const {
    const Vector3 nearPoint = ViewportToWorldPoint({vp.x, vp.y, nearClipPlane});
    if (orthographic) {
        const Transform* t = transform();
        return Ray(nearPoint, t ? t->forward() : Vector3::forward());
    }
    const Vector3 eye = transform() ? transform()->position() : Vector3{};
    return Ray(nearPoint, nearPoint - eye);
}

Ray Camera::ScreenPointToRay(Vector3 screen) const {
    return ViewportPointToRay(ScreenToViewportPoint(screen));
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    AllCameras(out);
    return out;
}

void Camera::AllCameras(std::vector<Camera*>& out) {
    // Cleared before the world is looked up, so without a world the caller gets an empty list, not
    // the previous one.
    out.clear();
    World* w = World::Current();
    if (!w) return;
    w->ForEachBehaviour([&out](Behaviour* b) {
        if (auto* c = dynamic_cast<Camera*>(b); c && c->isActiveAndEnabled()) out.push_back(c);
    });
}

Camera* Camera::main() {
    Camera* found = nullptr;
    if (World* w = World::Current())
        w->ForEachBehaviour([&found](Behaviour* b) {
            auto* c = dynamic_cast<Camera*>(b);
            // The walk goes on after a match, and testing found first keeps the earliest one.
            if (!found && c && c->isActiveAndEnabled() && c->sceneObject() &&
                c->sceneObject()->CompareTag("MainCamera"))
                found = c;
        });
    return found;
}

}  // namespace engine

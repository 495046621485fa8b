/*
 * Converts between screen points and the plane of a rect transform. The containment test uses the
 * local-point conversion, which uses the world-point one, where a ray from the screen meets the
 * plane; a miss there returns false through all of them. A null camera means that world x and y
 * are already screen pixels.
 */
#include "engine/ui/rect_transform_utility.h"

#include <cmath>

#include "engine/core/ray.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {
Ray ScreenRay(const Camera* camera, Vector2 screen) {
    if (camera) return camera->ScreenPointToRay({screen.x, screen.y, 0});
    // Overlay canvases live in pixel space: a ray straight into the screen.
    return Ray({screen.x, screen.y, -100000.0f}, {0, 0, 1});
}
}  // namespace

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect,
                                                              Vector2 screen, const Camera* camera,
                                                              Vector3& world) {
    const Ray ray = ScreenRay(camera, screen);
    const Vector3 normal = rect.rotation() * Vector3(0, 0, -1);
    const Vector3 origin = rect.position();
    const float denom = Vector3::Dot(ray.direction, normal);
    if (std::fabs(denom) < 1e-8f) return false;
    // For an unrotated overlay rect at z 0, denom is -1 and the dot product -100000, so t = 100000
    // and the hit keeps the screen's x and y. The output is written only on success.
    const float t = Vector3::Dot(origin - ray.origin, normal) / denom;
    if (t < 0) return false;
    world = ray.GetPoint(t);
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect,
                                                              Vector2 screen, const Camera* camera,
                                                              Vector2& local) {
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screen, camera, world)) return false;
    const Vector3 l = rect.InverseTransformPoint(world);
    local = {l.x, l.y};
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screen,
                                                        const Camera* camera) {
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screen, camera, local)) return false;
    // Comparing in local space lets rotated and scaled rects use the same four tests.
    const Rect r = rect.rect();
    // Inclusive edges: a tap on the last pixel row of a full-screen rect still counts.
    return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* camera, Vector3 world) {
    if (!camera) return {world.x, world.y};
    const Vector3 s = camera->WorldToScreenPoint(world);
    return {s.x, s.y};
}

}  // namespace engine

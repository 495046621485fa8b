// Screen-point tests against rect transforms: overlay canvases in pixels, camera and world
// canvases through the camera's ray.
#pragma once

#include "engine/core/math.h"

namespace engine {

class Camera;
class RectTransform;

class RectTransformUtility {
public:
    /// The point of the rect's plane under a screen point, in the rect's local space; false
    /// if the plane is edge-on or behind the camera. `camera` is null for overlay canvases.
    static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                   const Camera* camera, Vector2& localPoint);
    /// The world point of the rect's plane under a screen point.
    static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                   const Camera* camera, Vector3& worldPoint);
    static bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint,
                                             const Camera* camera);
    /// A world point in screen pixels (overlay: the point itself).
    static Vector2 WorldToScreenPoint(const Camera* camera, Vector3 world);
};

}  // namespace engine

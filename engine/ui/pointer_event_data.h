// What the event system tells pointer handlers about one finger: where it is, where it went
// down, how it moved, and which objects took the press and the drag.
#pragma once

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

namespace engine {

class Camera;

/// The topmost graphic hit at a point.
struct RaycastResult {
    Ref<SceneObject> gameObject;
    /// The canvas's event camera; null for overlay canvases. A checked reference: a finger
    /// can stay down across frames while the camera is destroyed.
    Ref<Camera> camera;
    Vector3 worldPosition;
    Vector2 screenPosition;
    int sortingOrder = 0;
    bool isValid() const { return static_cast<bool>(gameObject); }
};

class PointerEventData {
public:
    int pointerId = 0;
    /// Screen pixels from the bottom-left.
    Vector2 position;
    /// Movement since the last frame.
    Vector2 delta;
    Vector2 pressPosition;
    /// The object that took the press (a down or click handler), the one under the press,
    /// the drag handler, and the object currently under the finger.
    Ref<SceneObject> pointerPress;
    Ref<SceneObject> rawPointerPress;
    Ref<SceneObject> pointerDrag;
    Ref<SceneObject> pointerEnter;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    bool dragging = false;
    /// False lets a drag begin at the first movement (sliders clear it on press).
    bool useDragThreshold = true;
    bool eligibleForClick = false;
    int clickCount = 0;
    float clickTime = 0;
    /// Camera of the pressed graphic's canvas (null for overlay, or once it is destroyed: its
    /// canvas then lays out as an overlay too).
    Camera* pressEventCamera() const { return pointerPressRaycast.camera.Get(); }
    /// Camera of the canvas under the finger (null for overlay, or once it is destroyed).
    Camera* enterEventCamera() const { return pointerCurrentRaycast.camera.Get(); }

    /// Marks the event as handled.
    void Use() { used_ = true; }
    bool used() const { return used_; }
    void Reset() { used_ = false; }

private:
    bool used_ = false;
};

}  // namespace engine

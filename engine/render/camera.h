// A camera: a view into the world (perspective or orthographic) with its clear settings,
// culling mask, depth order and optional target texture, and the conversions between
// world, viewport and screen coordinates. Drawing is the frame renderer's.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/ray.h"

namespace engine {

class RenderTexture;

/// What a camera clears before drawing; Skybox clears to the background colour here.
enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

class Camera : public Behaviour {
public:
    bool orthographic = false;
    /// Vertical field of view in degrees (perspective).
    float fieldOfView = 60;
    /// Half the view's height in world units (orthographic).
    float orthographicSize = 5;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 0};
    /// Layers drawn, as bits (bit n: layer n).
    int cullingMask = -1;
    /// True when the culling mask includes `layer` (0..31; any other layer is never drawn).
    /// Every kind of thing a camera draws (meshes, sprites, canvases) goes by this.
    bool DrawsLayer(int layer) const {
        return layer >= 0 && layer <= 31 && ((static_cast<unsigned>(cullingMask) >> layer) & 1u);
    }
    /// Cameras draw in increasing depth.
    float depth = 0;
    /// Draws into this texture instead of the screen when set.
    std::shared_ptr<RenderTexture> targetTexture;
    /// Normalised viewport on the target.
    Rect rect{0, 0, 1, 1};

    /// Width over height: the value set, else the viewport's.
    float aspect() const;
    void SetAspect(float aspect) { aspect_ = aspect; }
    /// Goes back to the viewport's aspect.
    void ResetAspect() { aspect_ = 0; }

    /// The viewport in pixels of the target (the screen or the target texture).
    Rect pixelRect() const;
    int pixelWidth() const;
    int pixelHeight() const;

    /// World to view space; view space looks down -z (the GL convention) while the camera
    /// looks down its +z in the world.
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 cameraToWorldMatrix() const { return worldToCameraMatrix().inverse(); }
    /// View to clip space (GL: clip z in -1..1).
    Matrix4x4 projectionMatrix() const;

    /// Screen pixels (from the bottom-left of the target) and z as world units in front of
    /// the camera.
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    /// Viewport coordinates: 0..1 across the camera's viewport, z as world units.
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    /// The ray from the near plane through a screen point (z is ignored).
    Ray ScreenPointToRay(Vector3 screen) const;
    Ray ViewportPointToRay(Vector3 viewport) const;

    /// The first enabled camera tagged "MainCamera" on an active object, in wake order.
    static Camera* main();
    /// Every enabled camera on an active object, in wake order.
    static std::vector<Camera*> allCameras();
    /// allCameras into `out`, keeping its storage.
    static void AllCameras(std::vector<Camera*>& out);
    static int allCamerasCount() { return static_cast<int>(allCameras().size()); }

private:
    friend void RegisterRenderTypes();
    Vector2 targetSize() const;
    float aspect_ = 0;  // 0: from the viewport
};

}  // namespace engine

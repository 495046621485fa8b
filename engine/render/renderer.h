// The common base of everything a camera draws in the 3D pass (meshes, sprites and any
// later kind): the frame asks each one whether it is ready, how it sorts, and for its draw
// call, without knowing the concrete kind.
#pragma once

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/render/graphics_device.h"

namespace engine {

/// The camera a renderer is about to be drawn for: what it needs to choose its detail.
struct DrawView {
    Matrix4x4 view, projection;
    Vector3 eye;
    bool orthographic = false;
    /// Size of the camera's viewport in pixels.
    int viewportWidth = 0, viewportHeight = 0;
    /// The camera's near and far planes and 1 for a perspective view (0 orthographic), as
    /// shaders that write their own depth read them (`_ClipPlanes`).
    Vector4 clipPlanes;
    /// True when the renderer is all the pass draws on depth cleared for it, and nothing
    /// drawn after it reads that depth: a draw that covers no pixel twice may then leave
    /// depth alone (no test, no write, no depth buffer for the pass).
    bool depthUnshared = false;

    /// Screen pixels one world unit covers at `distance` from the eye (any distance in an
    /// orthographic view).
    float PixelsPerUnit(float distance) const;
};

class Renderer : public Behaviour {
public:
    /// Sorting of blended renderers among themselves (opaque ones sort by distance only).
    std::string sortingLayerName = "Default";
    int sortingOrder = 0;

    /// True when the renderer has what it needs to draw (checked before sorting).
    virtual bool HasSomethingToDraw() const = 0;
    /// False for opaque renderers, which draw before every blended one.
    virtual bool isTransparent() const { return true; }
    /// World position that distance sorting uses.
    virtual Vector3 sortPosition() const = 0;
    /// Called for each camera about to draw the renderer, before the camera's target is
    /// bound: a renderer that draws from a picture of its own brings it up to date here (it
    /// may draw into targets of its own). Does nothing by default.
    virtual void UpdateCache(const DrawView& view) { (void)view; }
    /// Fills mesh, model matrix, shader, properties and render state of `call` for the
    /// current device, as seen in `view`; false when there is nothing to draw.
    virtual bool PrepareDraw(DrawCall& call, const DrawView& view) = 0;
};

}  // namespace engine

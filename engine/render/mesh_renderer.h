// Draws a mesh with a material at its object's transform, for every camera whose culling
// mask includes the object's layer. Opaque materials draw first; blended ones sort with
// sprites by sorting layer, order in layer and distance.
#pragma once

#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/render/renderer.h"

namespace engine {

class Material;
class Mesh;

class MeshRenderer : public Renderer {
public:
    MeshRenderer() = default;

    std::shared_ptr<Mesh> sharedMesh;
    /// The material as set (possibly used by many renderers); null draws nothing.
    std::shared_ptr<Material> sharedMaterial;
    /// Its shader lowers each vertex by this times the square of its horizontal distance
    /// from the eye (the earth's curvature): parts of a split mesh are left out only where
    /// they stay outside the view however far they sink.
    float sinkPerSquareUnit = 0;

    /// This renderer's own copy of the shared material, made on first use and from then
    /// on also its shared material, so that changes affect this renderer only. A renderer
    /// without a material gets a fresh "unlit_texture" one.
    std::shared_ptr<Material> material();

    /// True with a mesh and a material.
    bool HasSomethingToDraw() const override { return sharedMesh && sharedMaterial; }
    /// False for opaque materials (drawn before every blended renderer and sprite).
    bool isTransparent() const override;
    /// The centre of the mesh's bounds.
    Vector3 sortPosition() const override;
    bool PrepareDraw(DrawCall& call, const DrawView& view) override;

private:
    /// Fills call.runs with the parts of the mesh's `level` that may show in `view` (none
    /// left out: no runs); false when none may.
    bool ChooseParts(DrawCall& call, const DrawView& view, int level, bool backCulled) const;

    std::shared_ptr<Material> instance_;
};

}  // namespace engine

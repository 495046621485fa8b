// Draws a mesh with a material at its object's transform, for every camera whose culling
// mask includes the object's layer. Opaque materials draw first; blended ones sort with
// sprites by sorting layer, order in layer and distance. A renderer marked `impostor` draws
// through a picture of its mesh (see MeshImpostor).
#pragma once

#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/render/renderer.h"

namespace engine {

class Material;
class Mesh;
class MeshImpostor;
struct Bounds;

class MeshRenderer : public Renderer {
public:
    MeshRenderer();
    ~MeshRenderer() override;

    std::shared_ptr<Mesh> sharedMesh;
    /// The material as set (possibly used by many renderers); null draws nothing.
    std::shared_ptr<Material> sharedMaterial;
    /// Its shader lowers each vertex by this times the square of its horizontal distance
    /// from the eye (the earth's curvature): parts of a split mesh are left out only where
    /// they stay outside the view however far they sink.
    float sinkPerSquareUnit = 0;
    /// Draws the mesh once into a texture, seen from the eye, and from then on one textured
    /// quad a frame at that picture's plane, until what the picture shows changes (for a
    /// large mesh seen from a place that stays put while the view only turns). Opaque
    /// materials in perspective views only; anything else is drawn directly.
    bool impostor = false;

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
    /// Brings the picture up to date for `view` when the renderer is an impostor.
    void UpdateCache(const DrawView& view) override;
    /// The quad of the picture when it serves `view`, else the mesh itself.
    bool PrepareDraw(DrawCall& call, const DrawView& view) override;
    /// The mesh itself at level of detail `level` (as Mesh::LevelFor counts; -1: the one its
    /// size in `view` calls for), with the parts that may show in `view`.
    bool PrepareMeshDraw(DrawCall& call, const DrawView& view, int level = -1);
    /// The level of detail the mesh's size in `view` calls for.
    int LevelFor(const DrawView& view) const;
    /// The world box (`lo`, `hi`) of `bounds` under `model`, its foot lowered by as far as its
    /// corner farthest from `eye` sinks (see sinkPerSquareUnit); returns that drop.
    float SunkBox(const Bounds& bounds, const Matrix4x4& model, Vector3 eye, Vector3& lo,
                  Vector3& hi) const;
    /// The picture's state, for those that look into it; null before the first use.
    const MeshImpostor* impostorState() const { return impostor_.get(); }

protected:
    /// Lets the picture go: a renderer switched off keeps no texture.
    void OnDisable() override;

private:
    /// Fills call.runs with the parts of the mesh's `level` that may show in `view` (none
    /// left out: no runs); false when none may.
    bool ChooseParts(DrawCall& call, const DrawView& view, int level, bool backCulled) const;

    std::shared_ptr<Material> instance_;
    std::unique_ptr<MeshImpostor> impostor_;
};

}  // namespace engine

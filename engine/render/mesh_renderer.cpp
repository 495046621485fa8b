#include "engine/render/mesh_renderer.h"

#include <algorithm>

#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace engine {
namespace {

/// How far, in pixels, the full surface may stand from the level drawn in its place, seen at
/// the distance of the mesh's middle: a level's error is its worst vertex (a gully floor,
/// say), so two pixels there keep the outline and the light as they were (compared on
/// screenshots of the mountain at each change of level).
constexpr float kLevelErrorPixels = 2.0f;

}  // namespace


std::shared_ptr<Material> MeshRenderer::material() {
    if (instance_ && sharedMaterial == instance_) return instance_;
    instance_ =
        sharedMaterial ? std::make_shared<Material>(*sharedMaterial) : std::make_shared<Material>();
    sharedMaterial = instance_;
    return instance_;
}

bool MeshRenderer::isTransparent() const {
    return sharedMaterial && sharedMaterial->blend != BlendMode::Opaque;
}

Vector3 MeshRenderer::sortPosition() const {
    const Transform* t = transform();
    const Vector3 local = sharedMesh ? sharedMesh->bounds().center : Vector3{};
    return t ? t->TransformPoint(local) : local;
}

bool MeshRenderer::PrepareDraw(DrawCall& call, const DrawView& view) {
    if (!sharedMesh || !sharedMaterial) return false;
    call.mesh = sharedMesh->GetNativeMesh();
    if (!call.mesh) return false;
    sharedMaterial->ApplyTo(call);
    if (const Transform* t = transform()) call.model = t->localToWorldMatrix();
    // A mirroring transform (an odd number of negative scales) turns front faces into back
    // faces on screen: swap the culled side so the mesh still shows its front.
    const Matrix4x4& m = call.model;
    const float det = m.at(0, 0) * (m.at(1, 1) * m.at(2, 2) - m.at(1, 2) * m.at(2, 1)) -
                      m.at(0, 1) * (m.at(1, 0) * m.at(2, 2) - m.at(1, 2) * m.at(2, 0)) +
                      m.at(0, 2) * (m.at(1, 0) * m.at(2, 1) - m.at(1, 1) * m.at(2, 0));
    if (det < 0 && call.cull != CullMode::Off)
        call.cull = call.cull == CullMode::Back ? CullMode::Front : CullMode::Back;
    // The coarsest level whose error stays under the limit at the mesh's size on screen: its
    // size in pixels at its middle's distance, in the view's pixels.
    if (!sharedMesh->levels().empty() && view.viewportHeight > 0) {
        const float scale = std::max({Vector3(m.at(0, 0), m.at(1, 0), m.at(2, 0)).magnitude(),
                                      Vector3(m.at(0, 1), m.at(1, 1), m.at(2, 1)).magnitude(),
                                      Vector3(m.at(0, 2), m.at(1, 2), m.at(2, 2)).magnitude()});
        const Vector3 middle = m.MultiplyPoint3x4(sharedMesh->bounds().center);
        const float perUnit = view.PixelsPerUnit(Vector3::Distance(view.eye, middle)) * scale;
        if (perUnit > 0) {
            const int level = sharedMesh->LevelFor(kLevelErrorPixels / perUnit);
            sharedMesh->LevelRange(level, call.indexStart, call.indexCount);
        }
    }
    return true;
}

}  // namespace engine

#include "engine/render/mesh_renderer.h"

#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace engine {

MeshRenderer::MeshRenderer(const MeshRenderer& other)
    : Renderer(other), sharedMesh(other.sharedMesh), sharedMaterial(other.sharedMaterial) {
    // instance_ stays empty: the copy draws with what the original drew with, and its
    // material() makes its own instance rather than editing the original's.
}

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

bool MeshRenderer::PrepareDraw(DrawCall& call) {
    if (!sharedMesh || !sharedMaterial) return false;
    call.mesh = sharedMesh->GetNativeMesh();
    if (!call.mesh) return false;
    sharedMaterial->ApplyTo(call);
    if (const Transform* t = transform()) call.model = t->localToWorldMatrix();
    return true;
}

}  // namespace engine

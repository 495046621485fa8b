/*
 * Asks meshes and shaders for their native forms first, then issues one small draw per usable
 * group through a single reused DrawCall, between saving and restoring the device's target and
 * viewport.
 */
#include "engine/frame/draw_preparation.h"

#include "engine/render/graphics_device.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_impostor.h"
#include "engine/render/shader.h"

namespace engine {

void DrawPreparation::Prepare(GraphicsDevice& device,
                              const std::vector<std::shared_ptr<Object>>& assets,
                              const std::vector<std::vector<std::shared_ptr<Object>>>& drawn) {
    // A device that draws no pixels leaves here, before any native mesh or shader is requested.
    if (!device.drawsPixels()) return;
    for (const auto& asset : assets) {
        if (auto* mesh = dynamic_cast<Mesh*>(asset.get())) mesh->GetNativeMesh();
        if (auto* material = dynamic_cast<Material*>(asset.get()); material && material->shader())
            material->shader()->GetNativeShader();
    }
    const RenderTargetHandle target = device.currentTarget();
    const PixelRect viewport = device.viewport();
    device.BeginTarget({});
    device.SetViewport({0, 0, 1, 1});
    DrawCall call;
    for (const auto& group : drawn) {
        Mesh* mesh = nullptr;
        Material* material = nullptr;
        // The first mesh and first material win: a group of mesh A, material M and material N
        // draws A with M only.
        for (const auto& asset : group) {
            if (!mesh) mesh = dynamic_cast<Mesh*>(asset.get());
            if (!material) material = dynamic_cast<Material*>(asset.get());
        }
        if (!mesh || !material) continue;
        // The call is shared by all groups, so the last material's state must go before the next
        // is applied.
        call.Reset();
        material->ApplyTo(call);
        call.mesh = mesh->GetNativeMesh();
        call.indexCount = 3;  // one triangle is enough for the driver to build its code
        if (call.mesh && call.shader) device.Draw(call);
    }
    // Renderers that draw through a picture of their mesh draw its quad.
    MeshImpostor::PrepareQuad(device);
    device.BeginTarget(target);
    device.SetViewport(viewport);
}

}  // namespace engine

// Cost of the mountain: generating its mesh when the camera scene loads (on the loading
// thread), and drawing it in one 720 x 1280 frame on an offscreen GLES context.
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include "engine/core/resources.h"
#include "engine/render/egl_offscreen_context.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_assets.h"
#include "engine/render/stratovolcano.h"

namespace {

// Two benchmarks that share only the mountain: one builds a fresh mesh per iteration and creates
// no GL context, the other loads mesh and material as assets, fills one draw call and submits it
// repeatedly. Loading and filling stay outside the timed loop, so a drawing iteration costs the
// target bind, the clear, one draw and the wait for its end. The loaders are registered before the
// two loads that need them.
void BM_BuildMountainMesh(benchmark::State& state) {
    const engine::StratovolcanoSettings settings;  // the shipped asset's settings
    for (auto _ : state) {
        engine::Mesh mesh = engine::BuildStratovolcano(settings);
        benchmark::DoNotOptimize(mesh.vertices().data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildMountainMesh)->Unit(benchmark::kMillisecond);

void BM_DrawMountain(benchmark::State& state) {
    // Static, so the second distance reuses the context of the first; a failed creation is kept
    // too and skips that run as well.
    static auto context = engine::EglOffscreenContext::Create(720, 1280);
    if (!context) {
        state.SkipWithError("no offscreen GLES context");
        return;
    }
    context->MakeCurrent();
    engine::RegisterRenderAssetLoaders();
    auto mesh = engine::Resources::Load<engine::Mesh>("models/Mountain");
    auto material = engine::Resources::Load<engine::Material>("materials/Mountain");
    if (!mesh || !material) {
        state.SkipWithError("mountain assets missing");
        return;
    }
    engine::GraphicsDevice& device = context->device();
    engine::DrawCall call;
    material->ApplyTo(call);
    call.mesh = mesh->GetNativeMesh();
    const float km = float(state.range(0));
    call.model = engine::Matrix4x4::TRS({0, 0, km * 1000}, engine::Quaternion::identity(),
                                        engine::Vector3::one());
    // The projection looks down negative z, so flipping z puts the mountain in front: at 1 km, z
    // 1000 becomes -1000.
    call.view = engine::Matrix4x4::Scale({1, 1, -1});
    call.projection = engine::Matrix4x4::Perspective(50, 720.0f / 1280.0f, 0.01f, 200000);
    // Repeats the near and far planes given to the projection; change both together.
    call.SetUniform("_ClipPlanes", engine::Vector4(0.01f, 200000, 1, 0));
    call.SetUniform("_EarthCurvature", 0.87f / (2 * 6371000.0f));
    for (auto _ : state) {
        device.BeginTarget({});
        device.Clear(true, engine::Color::black(), true);
        device.Draw(call);
        // Blocks until the GL has finished, so the wall-clock time covers rendering and not just
        // submission.
        glFinish();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawMountain)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Cost per frame of pushing a live camera frame into the same GPU texture
// (Texture2D::Apply on an offscreen GLES context), and of reading a frame back.
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include "engine/render/egl_offscreen_context.h"
#include "engine/render/texture2d.h"

namespace {

engine::EglOffscreenContext* Context() {
    static auto context = engine::EglOffscreenContext::Create(64, 64);
    return context.get();
}

void BM_ApplyIntoExistingTexture(benchmark::State& state) {
    auto* context = Context();
    if (!context) {
        state.SkipWithError("no offscreen GLES context");
        return;
    }
    context->MakeCurrent();
    const int width = int(state.range(0)), height = int(state.range(1));
    engine::Texture2D frame(width, height);
    frame.Apply();
    const engine::TextureHandle handle = frame.GetNativeTexture();
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4, 128);
    uint8_t tick = 0;
    for (auto _ : state) {
        pixels[0] = tick++;  // a new frame each time, as from a camera
        frame.LoadRawTextureData(pixels);
        frame.Apply();
        glFinish();  // count the upload itself, not just queuing it
    }
    if (frame.GetNativeTexture() != handle) state.SkipWithError("texture was remade");
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * int64_t(pixels.size()));
}
BENCHMARK(BM_ApplyIntoExistingTexture)
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ReadPixelsOfScreen(benchmark::State& state) {
    auto* context = Context();
    if (!context) {
        state.SkipWithError("no offscreen GLES context");
        return;
    }
    context->MakeCurrent();
    const int width = int(state.range(0)), height = int(state.range(1));
    context->device().ResizeScreen(width, height);
    context->device().BeginTarget({});
    for (auto _ : state) {
        auto pixels = context->device().ReadPixels({0, 0, width, height});
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(width) * height * 4);
    context->device().ResizeScreen(64, 64);
}
BENCHMARK(BM_ReadPixelsOfScreen)->Args({1280, 720})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

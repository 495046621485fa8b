// One share of the screen, as the camera screen's routine makes it at the end of a frame, on
// a 720 x 1280 offscreen GLES context (llvmpipe): reading the screen, encoding
// the PNG and writing it atomically (with fsync) into a data folder in /tmp. The screen holds
// one flat colour (the PNG's best case) or noise (its worst case). Desktop path: no Java.
// The whole share, and the share's frame alone (what the main thread does).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "app/services/share_helper.h"
#include "engine/platform/application.h"
#include "engine/platform/screen.h"
#include "engine/render/egl_offscreen_context.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/shader.h"
#include "engine/render/texture2d.h"

namespace {

using namespace engine;

constexpr int kWidth = 720, kHeight = 1280;

// Draws a full-screen picture: flat grey, or a different random colour in every pixel.
void FillScreen(GlesDevice& device, bool noise) {
    auto texture = std::make_shared<Texture2D>(kWidth, kHeight);
    std::mt19937 gen(7);
    std::vector<Color32> pixels(size_t(kWidth) * kHeight, Color32(128, 128, 128, 255));
    if (noise)
        for (auto& p : pixels) p = Color32(uint8_t(gen()), uint8_t(gen()), uint8_t(gen()), 255);
    texture->SetPixels32(pixels);
    texture->filterMode = FilterMode::Point;
    texture->Apply();
    Material material("unlit_texture");
    material.SetMainTexture(texture);
    Mesh quad = Mesh::Quad(1, 1);
    DrawCall call;
    material.ApplyTo(call);
    call.mesh = quad.GetNativeMesh();
    call.model = Matrix4x4::TRS({kWidth / 2.0f, kHeight / 2.0f, 0}, Quaternion::identity(),
                                {float(kWidth), float(kHeight), 1});
    call.projection = Matrix4x4::Ortho(0, float(kWidth), 0, float(kHeight), -10, 10);
    device.BeginTarget({});
    device.Draw(call);
}

// Shares the screen over and over: timing the whole share, or only its own frame (the part
// on the main thread: the screen read and the worker's start; the encoding and the write
// are waited for outside the timing).
void ShareTheScreen(benchmark::State& state, bool frameOnly) {
    std::string error;
    Screen::SetSize(kWidth, kHeight);
    auto context = EglOffscreenContext::Create(kWidth, kHeight, &error);
    if (!context) {
        state.SkipWithError(("no offscreen GLES context: " + error).c_str());
        return;
    }
    Shader::SetDirectory(OSTRELLE_SOURCE_ASSETS "/shaders");
    FillScreen(context->device(), state.range(0) != 0);

    char tmpl[] = "/tmp/ostrelle-share-bench-XXXXXX";
    const std::filesystem::path dir = mkdtemp(tmpl);
    Application::SetDataDir(dir);
    const ShareHelper::ShareData data;
    size_t bytes = 0;
    for (auto _ : state) {
        std::filesystem::path path;
        if (frameOnly) {
            auto posting = ShareHelper::Begin(&data, true);
            state.PauseTiming();
            path = posting->Finish();
        } else {
            path = ShareHelper::Post(&data, true);
            state.PauseTiming();
        }
        bytes = std::filesystem::file_size(path);
        std::filesystem::remove(path);  // the next share's name is free again
        state.ResumeTiming();
    }
    state.counters["png_bytes"] = double(bytes);
    std::filesystem::remove_all(dir);
    Application::SetDataDir({});
}

void BM_ShareTheScreen(benchmark::State& state) {
    ShareTheScreen(state, false);
}
void BM_ShareTheScreenFrame(benchmark::State& state) {
    ShareTheScreen(state, true);
}
BENCHMARK(BM_ShareTheScreen)->ArgName("noise")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShareTheScreenFrame)->ArgName("noise")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

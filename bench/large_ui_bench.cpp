// UI frames of hostile scenes: a chain of nested images (each the only child of the one
// above), the same number of images side by side for comparison, and one label holding a
// very long text. Each frame is laid out, meshed, batched and drawn on an offscreen GLES
// context (llvmpipe), then read back so the figure includes the rasterisation.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/platform/screen.h"
#include "engine/render/egl_offscreen_context.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_renderer.h"

namespace {

using namespace engine;

struct Screen720 {
    std::unique_ptr<EglOffscreenContext> context;
    std::unique_ptr<World> world;
    SceneObject* canvas = nullptr;
};

std::unique_ptr<Screen720> Open(std::string& error) {
    auto s = std::make_unique<Screen720>();
    Screen::SetSize(720, 1280);
    s->context = EglOffscreenContext::Create(720, 1280, &error);
    if (!s->context) return nullptr;
    s->world = std::make_unique<World>();
    Scene* scene = s->world->CreateScene("Bench");
    s->world->SetActiveScene(scene);
    s->world->ActivateScene(scene);
    s->canvas = SceneObject::Create("Canvas");
    s->canvas->ReplaceTransform(std::make_unique<RectTransform>());
    s->canvas->AddComponent<Canvas>();
    return s;
}

RectTransform* Rect(SceneObject* parent, Vector2 at, Vector2 size) {
    SceneObject* o = SceneObject::Create("Item", parent);
    o->ReplaceTransform(std::make_unique<RectTransform>());
    auto* rt = static_cast<RectTransform*>(o->transform());
    rt->anchoredPosition = at;
    rt->sizeDelta = size;
    return rt;
}

void Frame(benchmark::State& state, Screen720& s) {
    UiRenderer& ui = UiRenderer::Instance();
    GraphicsDevice& device = s.context->device();
    for (auto _ : state) {
        ui.BuildDrawLists();
        device.BeginTarget({});
        device.Clear(true, Color::black(), true);
        ui.DrawOverlayCanvases(device);
        benchmark::DoNotOptimize(device.ReadPixels({0, 0, 1, 1}));
    }
    state.counters["vertices"] = ui.vertexCount();
    ui.Reset();
}

void BM_NestedImageChain(benchmark::State& state) {
    std::string error;
    auto s = Open(error);
    if (!s) {
        state.SkipWithError(("no offscreen context: " + error).c_str());
        return;
    }
    SceneObject* parent = s->canvas;
    for (int64_t i = 0; i < state.range(0); ++i) {
        RectTransform* rt = Rect(parent, {0.1f, 0.1f}, {20, 20});
        rt->sceneObject()->AddComponent<Image>();
        parent = rt->sceneObject();
    }
    Frame(state, *s);
}
BENCHMARK(BM_NestedImageChain)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_FlatImages(benchmark::State& state) {
    std::string error;
    auto s = Open(error);
    if (!s) {
        state.SkipWithError(("no offscreen context: " + error).c_str());
        return;
    }
    for (int64_t i = 0; i < state.range(0); ++i)
        Rect(s->canvas, {static_cast<float>(i % 100), static_cast<float>(i / 100)}, {20, 20})
            ->sceneObject()
            ->AddComponent<Image>();
    Frame(state, *s);
}
BENCHMARK(BM_FlatImages)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// A full-screen label that neither wraps nor truncates, its text lines of 80 letters.
void BM_LongLabel(benchmark::State& state) {
    std::string error;
    auto s = Open(error);
    if (!s) {
        state.SkipWithError(("no offscreen context: " + error).c_str());
        return;
    }
    RectTransform* rt = Rect(s->canvas, {0, 0}, {720, 1280});
    auto* label = rt->sceneObject()->AddComponent<Text>();
    label->horizontalOverflow = HorizontalOverflow::Overflow;
    label->verticalOverflow = VerticalOverflow::Overflow;
    std::string text(static_cast<size_t>(state.range(0)), 'a');
    for (size_t i = 80; i < text.size(); i += 81) text[i] = '\n';
    label->SetText(text);
    Frame(state, *s);
}
BENCHMARK(BM_LongLabel)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

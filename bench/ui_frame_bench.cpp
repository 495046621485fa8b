// One UI frame of a busy screen: 150 images and 150 mixed Japanese/Latin labels on an
// overlay canvas, laid out, meshed, batched and drawn on an offscreen GLES context
// (llvmpipe). A few labels change text and every image changes colour each frame, as on
// a screen with a running counter and a pressed button.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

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

// Sets up a grid of image cells with a label in each, then changes part of it before every
// measured frame so that there is something to rebuild. Build keeps plain pointers to the images
// and labels, and Animate writes through them. One benchmark stops after BuildDrawLists, the other
// goes on to draw the lists and read a pixel, so their difference shows the cost of drawing.
// BuildDrawLists has to run before DrawOverlayCanvases, which draws what it prepared.
struct Screenful {
    // Declared before the world so that it is destroyed after it: the scene's objects go while the
    // context still exists. The pointers below are valid only as long as the world.
    std::unique_ptr<EglOffscreenContext> context;
    std::unique_ptr<World> world;
    std::vector<Image*> images;
    std::vector<Text*> labels;
};

// Anchors and pivot all sit at the parent's lower-left corner, so x and y are the offset of the
// item's own lower-left corner and w and h are its actual size.
RectTransform* Rect(SceneObject* parent, float x, float y, float w, float h) {
    SceneObject* o = SceneObject::Create("Item", parent);
    o->ReplaceTransform(std::make_unique<RectTransform>());
    auto* rt = static_cast<RectTransform*>(o->transform());
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->pivot = {0, 0};
    rt->anchoredPosition = {x, y};
    rt->sizeDelta = {w, h};
    return rt;
}

std::unique_ptr<Screenful> Build(std::string& error) {
    auto s = std::make_unique<Screenful>();
    Screen::SetSize(720, 1280);
    s->context = EglOffscreenContext::Create(720, 1280, &error);
    if (!s->context) return nullptr;
    s->world = std::make_unique<World>();
    Scene* scene = s->world->CreateScene("Bench");
    s->world->SetActiveScene(scene);
    s->world->ActivateScene(scene);
    SceneObject* root = SceneObject::Create("Canvas");
    root->ReplaceTransform(std::make_unique<RectTransform>());
    root->AddComponent<Canvas>();
    const char* pieces[] = {"撮影",         "Settings", "写真を保存しました", "Share",
                            "カメラ 1080p", "OK",       "キャンセル",         "Flash: オート"};
    for (int i = 0; i < 150; ++i) {
        // Five columns by 30 rows. The last cell, i = 149, starts at (576, 1218) and ends at (716,
        // 1258), so the whole grid fits on the 720 x 1280 screen.
        const float x = static_cast<float>((i % 5) * 144), y = static_cast<float>((i / 5) * 42);
        RectTransform* cell = Rect(root, x, y, 140, 40);
        auto* image = cell->sceneObject()->AddComponent<Image>();
        image->color = Color(0.2f, 0.3f, 0.5f, 1);
        s->images.push_back(image);
        // An inset of 4 on all sides: 140 - 8 = 132 and 40 - 8 = 32.
        RectTransform* label = Rect(cell->sceneObject(), 4, 4, 132, 32);
        auto* text = label->sceneObject()->AddComponent<Text>();
        text->fontSize = 16;
        text->alignment = TextAnchor::MiddleCenter;
        text->SetText(pieces[i % 8]);
        s->labels.push_back(text);
    }
    return s;
}

// Blue steps through 0.0 to 0.9 and moves on with the frame number, so no image keeps its colour
// from one frame to the next.
void Animate(Screenful& s, int frame) {
    for (size_t i = 0; i < s.images.size(); ++i)
        s.images[i]->color = Color(0.2f, 0.3f, static_cast<float>((frame + i) % 10) / 10.0f, 1);
    // Three neighbouring labels per frame: 0 to 2 in frame 0, 147 to 149 in frame 49, then 0 again
    // in frame 50. A label is rewritten 50 frames later, when frame % 100 differs, so its text
    // really changes.
    for (int k = 0; k < 3; ++k)
        s.labels[(frame * 3 + k) % s.labels.size()]->SetText("残り " + std::to_string(frame % 100) +
                                                             " 枚");
}

void BM_UiLayoutAndMeshBuild(benchmark::State& state) {
    std::string error;
    auto s = Build(error);
    if (!s) {
        state.SkipWithError(("no offscreen context: " + error).c_str());
        return;
    }
    UiRenderer& ui = UiRenderer::Instance();
    int frame = 0;
    for (auto _ : state) {
        Animate(*s, frame++);
        ui.BuildDrawLists();
    }
    // Read after the loop, so both counters describe the last frame built.
    state.counters["batches"] = ui.batchCount();
    state.counters["vertices"] = ui.vertexCount();
}
BENCHMARK(BM_UiLayoutAndMeshBuild)->Unit(benchmark::kMicrosecond);

// The context comes from Build and must outlive the loop, since device is a reference into it.
void BM_UiFrameBuildAndDraw(benchmark::State& state) {
    std::string error;
    auto s = Build(error);
    if (!s) {
        state.SkipWithError(("no offscreen context: " + error).c_str());
        return;
    }
    UiRenderer& ui = UiRenderer::Instance();
    GraphicsDevice& device = s->context->device();
    int frame = 0;
    for (auto _ : state) {
        Animate(*s, frame++);
        ui.BuildDrawLists();
        device.BeginTarget({});
        device.Clear(true, Color::black(), true);
        ui.DrawOverlayCanvases(device);
        // Reading a pixel waits for the GPU, so the figure includes the rasterisation.
        benchmark::DoNotOptimize(device.ReadPixels({0, 0, 1, 1}));
    }
    state.counters["batches"] = ui.batchCount();
}
BENCHMARK(BM_UiFrameBuildAndDraw)->Unit(benchmark::kMillisecond);

}  // namespace

// One frame of the camera screen's painting on an offscreen GLES context (llvmpipe): the
// draw camera renders the brush into the 512 x 512 paint texture while the finger moves,
// against a frame in which the finger rests (no dab). A 720 x 1280 screen with the paint
// plane in front of the main camera; nothing else is drawn.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/app_types.h"
#include "app/screens/camera/paint_test.h"
#include "engine/core/object_loader.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/frame/frame_renderer.h"
#include "engine/host/engine_types.h"
#include "engine/input/input.h"
#include "engine/physics/mesh_collider.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/egl_offscreen_context.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_texture.h"

namespace {

using namespace engine;

// Builds a small painting scene, puts a finger down on it, then times world steps with or without
// further movement. Build hands back a scene in which painting is already under way, and RunFrames
// drives it through queued touches and World::Step, the same path for both benchmarks. The brush
// has a layer of its own, which the two cameras' culling masks divide between them. Input and
// Resources are static state that outlives a run, so RunFrames resets them at the end.
constexpr int kBrushLayer = 8;

// Members are destroyed in reverse order, so the world and its objects go while the GL context
// still exists. The painter is a plain pointer to a component that the world's scene holds.
struct PaintScreen {
    std::unique_ptr<EglOffscreenContext> context;
    std::unique_ptr<World> world;
    PaintTest* painter = nullptr;
};

// Returns null with the reason in error when no context can be made. Otherwise the scene comes
// back after four steps, with touch 0 down at the centre of the screen.
std::unique_ptr<PaintScreen> Build(std::string& error) {
    RegisterEngineTypes();
    RegisterAppTypes();
    auto s = std::make_unique<PaintScreen>();
    Screen::SetSize(720, 1280);
    s->context = EglOffscreenContext::Create(720, 1280, &error);
    if (!s->context) return nullptr;
    s->world = std::make_unique<World>();
    Scene* scene = s->world->CreateScene("Bench");
    s->world->SetActiveScene(scene);
    s->world->ActivateScene(scene);
    s->world->AddHook(World::Phase::Input, [] { Input::BeginFrame(); });
    FrameRenderer::Install(*s->world);

    SceneObject* mainObject = SceneObject::Create("Main Camera");
    mainObject->transform()->SetPosition({0, 0, -10});
    auto* main = mainObject->AddComponent<Camera>();
    main->orthographic = true;
    // Every layer but the brush's, the exact complement of the draw camera's mask, so the brush
    // shows up in the paint texture's camera and not in the main view.
    main->cullingMask = ~(1 << kBrushLayer);

    SceneObject* drawObject = SceneObject::Create("Draw Camera");
    auto* draw = drawObject->AddComponent<Camera>();
    draw->orthographic = true;
    draw->orthographicSize = 1;
    draw->nearClipPlane = 0.1f;
    draw->farClipPlane = 20;
    draw->cullingMask = 1 << kBrushLayer;
    draw->depth = -10;

    auto planeMesh = std::make_shared<Mesh>(Mesh::Plane(1, 1));
    auto planeMaterial = std::make_shared<Material>("unlit_texture");
    SceneObject* plane = SceneObject::Create("Plane");
    plane->transform()->SetRotation(Quaternion::Euler(-90, 0, 0));
    // 5.625 to 10 is the 720 to 1280 shape of the screen (both 0.5625).
    plane->transform()->SetLocalScale({5.625f, 1, 10});
    plane->AddComponent<MeshCollider>()->sharedMesh = planeMesh;
    auto* planeRenderer = plane->AddComponent<MeshRenderer>();
    planeRenderer->sharedMesh = planeMesh;
    planeRenderer->sharedMaterial = planeMaterial;

    // The brush is built detached from the scene and owned here until it moves into the Template
    // below; after that move brushRoot is empty, so it must be fully set up first.
    std::unique_ptr<SceneObject> brushRoot = ObjectLoader::NewObject("Brush");
    brushRoot->SetLayer(kBrushLayer);
    brushRoot->transform()->SetLocalScale({0.1f, 0.1f, 1});
    auto* brushRenderer = brushRoot->AddComponent<MeshRenderer>();
    brushRenderer->sharedMesh = std::make_shared<Mesh>(Mesh::Quad(1, 1));
    brushRenderer->sharedMaterial = std::make_shared<Material>("unlit_color");

    s->painter = SceneObject::Create("Painter")->AddComponent<PaintTest>();
    s->painter->mainCamera = main;
    s->painter->plane = plane;
    s->painter->brush = std::make_shared<Template>(std::move(brushRoot));
    s->painter->planeMaterial = planeMaterial;
    s->painter->cameraObject = drawObject;
    // Three steps with painting off let the components start before the finger arrives. The touch
    // is queued before the fourth step, because a step is what runs Input::BeginFrame.
    for (int i = 0; i < 3; ++i) s->world->Step(1.0f / 60);
    s->painter->IsPainting = true;
    Input::QueueTouch(0, TouchPhase::Began, {360, 640});
    s->world->Step(1.0f / 60);
    return s;
}

void RunFrames(benchmark::State& state, bool moving) {
    std::string error;
    auto s = Build(error);
    if (!s) {
        state.SkipWithError(("no offscreen GLES context: " + error).c_str());
        return;
    }
    // The loop needs a RenderTexture in this slot. Nothing here assigns one, so it has to be in
    // place once Build's steps have run.
    auto paint = std::dynamic_pointer_cast<RenderTexture>(
        s->painter->planeMaterial->GetTexture("_MainTex2"));
    GraphicsDevice& device = s->context->device();
    int frame = 0;
    for (auto _ : state) {
        // x runs through 160 to 559 and y through 300 to 999, both on screen: frame 1 gives (161,
        // 307), frame 100 gives (260, 300). When resting, no touch is queued and the one from
        // Build stays down.
        if (moving) {
            ++frame;
            Input::QueueTouch(0, TouchPhase::Moved,
                              {float(160 + frame % 400), float(300 + (frame * 7) % 700)});
        }
        s->world->Step(1.0f / 60);
        // Reading a texel of the paint waits for the GPU, so the figure includes the dab.
        device.BeginTarget(paint->GetNativeTarget());
        benchmark::DoNotOptimize(device.ReadPixels({0, 0, 1, 1}));
    }
    s.reset();
    // Touch 0 was never ended, so the input state is cleared before another run queues its own
    // Began.
    Input::Reset();
    Resources::Clear();
}

void BM_PaintFrameFingerMoving(benchmark::State& state) {
    RunFrames(state, true);
}
void BM_PaintFrameFingerResting(benchmark::State& state) {
    RunFrames(state, false);
}

BENCHMARK(BM_PaintFrameFingerMoving)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintFrameFingerResting)->Unit(benchmark::kMicrosecond);

}  // namespace

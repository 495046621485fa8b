// Copying the largest shipped template (the popup: 40-odd objects of labels, images and
// buttons) under an inactive parent, field by field through the type registry, and raising
// an event with runtime listeners (each call copies the listener lists first).
#include <benchmark/benchmark.h>

#include <memory>

#include "app/app_types.h"
#include "engine/core/event.h"
#include "engine/core/instantiate.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/host/engine_types.h"

namespace {

using namespace engine;

int CountObjects(const SceneObject& o) {
    int n = 1;
    for (const auto& c : o.children()) n += CountObjects(*c);
    return n;
}

void BM_InstantiatePopupTemplate(benchmark::State& state) {
    RegisterEngineTypes();
    RegisterAppTypes();
    Resources::SetRoot(OSTRELLE_SOURCE_ASSETS);
    World world;
    Scene* scene = world.CreateScene("Bench");
    world.SetActiveScene(scene);
    world.ActivateScene(scene);
    SceneObject* shelf = SceneObject::Create("Shelf");
    shelf->SetActive(false);  // copies do not wake: only the copy is measured
    SceneObject* prototype = Resources::LoadTemplate("UI/PopupUI");
    if (!prototype) {
        state.SkipWithError("UI/PopupUI does not load");
        return;
    }
    for (auto _ : state) {
        SceneObject* copy = Instantiate(prototype, shelf);
        benchmark::DoNotOptimize(copy);
        DestroyImmediate(copy);
    }
    state.counters["objects"] = CountObjects(*prototype);
    Resources::Clear();
}
BENCHMARK(BM_InstantiatePopupTemplate)->Unit(benchmark::kMicrosecond);

void BM_EventInvoke(benchmark::State& state) {
    Event<int> ev;
    long long sum = 0;
    for (int i = 0; i < state.range(0); ++i) ev.AddListener([&sum](int v) { sum += v; });
    for (auto _ : state) ev.Invoke(1);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_EventInvoke)->Arg(1)->Arg(8);

}  // namespace

/*
 * Loads, unloads and looks up scenes in the current world. A load has two stages: ParseSceneFile
 * reads and checks the JSON, and Activate builds the objects and puts them into a live scene.
 * LoadScene runs both within the call, while LoadSceneAsync parses on a worker and does the rest
 * in an operation that the world steps until it returns true. The operation and the caller's
 * AsyncOperation share one state object, through which progress, failure and the scene id reach
 * the caller.
 */
#include "engine/core/scene_manager.h"

#include <algorithm>
#include <atomic>
#include <future>

#include "engine/core/arriving_files.h"
#include "engine/core/log.h"
#include "engine/core/object_loader.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace engine {
namespace {

std::atomic<int> g_failures{0};

// The outcome of ParseSceneFile: `objects` is set on success; without it, `error` says what went
// wrong.
struct Parsed {
    std::optional<Json> objects;
    std::string error;
    std::string file;
    /// The assets the file names, loaded on the worker (held until the scene is live, so
    /// that nothing releases them before), and per component the ones it names together.
    std::vector<std::shared_ptr<Object>> assets;
    std::vector<std::vector<std::shared_ptr<Object>>> drawn;
};

SceneManager::AssetPreparer& Preparer() {
    static SceneManager::AssetPreparer preparer;
    return preparer;
}

/// Every {"asset": path} in `node`, loaded into the cache; a component naming two or more
/// assets adds them as one group to `drawn`.
void PreloadAssets(const Json& node, Parsed& p, std::vector<std::shared_ptr<Object>>* group) {
    if (node.is_object()) {
        // Only an object whose single key is "asset" counts as a reference; with other keys beside
        // it, it is walked like any other object.
        if (auto it = node.find("asset"); it != node.end() && it->is_string() && node.size() == 1) {
            if (auto asset = Resources::Preload(it->get<std::string>())) {
                // `assets` lists an asset once, but the group keeps repeats: a component naming
                // the same asset twice still yields a group of two. The copy into `assets` comes
                // first because the move below empties `asset`.
                if (std::find(p.assets.begin(), p.assets.end(), asset) == p.assets.end())
                    p.assets.push_back(asset);
                if (group) group->push_back(std::move(asset));
            }
            return;
        }
        // A "type" without "components" marks a component, which collects a group of its own;
        // everything else passes on the group it was given. A component with a mesh and a material
        // adds a group of two, while one with a single asset adds no group and shows up in
        // `assets` alone.
        const bool component = node.contains("type") && !node.contains("components");
        std::vector<std::shared_ptr<Object>> own;
        for (const auto& [key, value] : node.items())
            PreloadAssets(value, p, component ? &own : group);
        if (component && own.size() >= 2) p.drawn.push_back(std::move(own));
        return;
    }
    if (node.is_array())
        for (const Json& item : node) PreloadAssets(item, p, group);
}

std::filesystem::path SceneFile(const std::string& name) {
    return Resources::root() / "scenes" / (name + ".json");
}

Parsed ParseSceneFile(const std::string& name) {
    Parsed p;
    const std::filesystem::path file = SceneFile(name);
    p.file = file.string();
    // The name is joined straight into a path, so names such as "a/b" or "../a" are refused before
    // the file is looked up.
    if (name.empty() || name.find('/') != std::string::npos ||
        name.find("..") != std::string::npos) {
        p.error = "'" + name + "' is not a scene name";
        return p;
    }
    // With an error code, a file system error does not throw; it is reported as a missing scene.
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        p.error = p.file + ": no such scene";
        return p;
    }
    // In one read: copied through a stream buffer, the home screen's file took a tenth of the
    // browser's start.
    auto text = Resources::ReadFile(file, p.error);
    if (!text) return p;
    auto json = ObjectLoader::Parse(*text, p.file, p.error);
    if (!json) return p;
    if (!json->is_object() || !json->contains("objects") || !(*json)["objects"].is_array()) {
        p.error = p.file + ": /objects: a scene is an object with a list \"objects\"";
        return p;
    }
    // A misspelt key fails the load instead of being ignored. "name" is accepted but not read: the
    // scene is called by the name it was loaded with.
    for (auto it = json->begin(); it != json->end(); ++it)
        if (it.key() != "objects" && it.key() != "name") {
            p.error = OneLine(p.file + ": /" + it.key() + ": unknown key '" + it.key() + "'");
            return p;
        }
    // Moved, not copied: a copy recurses as deep as the document nests.
    p.objects = std::move((*json)["objects"]);
    // Without a preparer both asset lists stay empty, and the asynchronous load then spends no
    // frame on preparation.
    if (Preparer()) PreloadAssets(*p.objects, p, nullptr);
    return p;
}

// Ends an operation as failed. isDone is set as well, since that is what an awaiting routine
// watches; without it the routine would wait on.
void Fail(AsyncOperationState& s, const std::string& why) {
    ++g_failures;
    LogError("SceneManager: " + why);
    s.failed = true;
    s.progress = 1;
    s.isDone = true;
}

/// Makes the scene's objects and makes it live, in `pending` when the load has named its
/// scene already; false with a logged error on bad data (the pending scene is dropped).
bool Activate(World& w, const std::string& name, const Parsed& parsed, LoadSceneMode mode,
              AsyncOperationState& s, Scene* pending = nullptr) {
    // The objects are built into a local list before any scene is unloaded, so bad data leaves the
    // scenes already loaded in place.
    std::vector<std::unique_ptr<SceneObject>> roots;
    if (auto e = ObjectLoader::Build(*parsed.objects, parsed.file, "/objects", roots)) {
        if (pending) w.UnloadScene(pending);
        // Clears the id so that the caller's handle no longer names the dropped scene.
        s.sceneId = 0;
        Fail(s, *e);
        return false;
    }
    if (mode == LoadSceneMode::Single)
        for (Scene* old : w.loadedScenes())
            if (old != w.persistentScene()) w.UnloadScene(old);
    Scene* scene = pending ? pending : w.CreateScene(name);
    s.sceneId = scene->id();
    for (auto& r : roots) scene->AddRoot(std::move(r));
    // Set before the scene goes live, so an object created without a parent during activation
    // lands in this scene. An additive load takes over only when no scene is active.
    if (mode == LoadSceneMode::Single || !w.activeScene()) w.SetActiveScene(scene);
    w.ActivateScene(scene);
    s.progress = 1;
    s.isDone = true;
    return true;
}

}  // namespace

bool SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) {
    World* w = World::Current();
    if (!w) {
        LogError("SceneManager::LoadScene(): no world is running");
        return false;
    }
    // A local state that Fail and Activate can write to; the caller learns the outcome from the
    // return value alone. The asset preparer is not called on this path.
    AsyncOperationState s;
    Parsed parsed = ParseSceneFile(name);
    if (!parsed.objects) {
        Fail(s, parsed.error);
        return false;
    }
    return Activate(*w, name, parsed, mode, s);
}

namespace {
bool gRepeatableLoads = false;
}  // namespace

void SceneManager::SetAssetPreparer(AssetPreparer preparer) {
    Preparer() = std::move(preparer);
}

void SceneManager::SetRepeatableLoads(bool on) {
    gRepeatableLoads = on;
}

bool SceneManager::repeatableLoads() {
    return gRepeatableLoads;
}

AsyncOperation SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
    auto state = std::make_shared<AsyncOperationState>();
    World* w = World::Current();
    if (!w) {
        LogError("SceneManager::LoadSceneAsync(): no world is running");
        state->failed = state->isDone = true;
        return AsyncOperation(state);
    }
    // A scene whose file is still on its way is read once it has come; the load waits (and
    // says so) meanwhile.
    const std::filesystem::path file = SceneFile(name);
    // The future, the wait and the parse result must last from one step to the next. They sit
    // behind shared pointers because a future and a unique_ptr cannot be copied, and the lambda
    // holding them stays copyable this way.
    auto future = std::make_shared<std::future<Parsed>>();
    if (!ArrivingFiles::Pending(file))
        *future = std::async(std::launch::async, ParseSceneFile, name);
    auto wait = std::make_shared<std::unique_ptr<ArrivingFiles::Wait>>();
    auto parsed = std::make_shared<std::optional<Parsed>>();
    w->AddOperation([w, name, mode, state, future, parsed, file, wait]() -> bool {
        // An invalid future means that parsing has not begun. get() below also leaves the future
        // invalid, so `parsed` is tested first; otherwise a finished parse would be started again.
        if (!*parsed && !future->valid()) {
            if (ArrivingFiles::Pending(file)) {
                // One Wait is made at the first step that finds the file missing, kept across
                // frames and released once the file has come.
                if (!*wait) *wait = std::make_unique<ArrivingFiles::Wait>();
                return false;
            }
            wait->reset();
            *future = std::async(std::launch::async, ParseSceneFile, name);
        }
        if (!*parsed) {
            // With repeatable loads on, the poll is skipped and get() below blocks until the
            // worker is done.
            if (!SceneManager::repeatableLoads() &&
                future->wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
                // A steady creep, not a measurement: 0.1, 0.2 and so on up to 0.8, where it stays
                // until the file has been read and progress becomes 0.9.
                state->progress = std::min(state->progress + 0.1f, 0.8f);
                return false;
            }
            *parsed = future->get();
            if (!(*parsed)->objects) {
                Fail(*state, (*parsed)->error);
                return true;
            }
            // The scene exists from here on, not yet loaded: a handle to it has its name
            // and becomes valid when it goes live.
            state->sceneId = w->CreateScene(name)->id();
            state->progress = 0.9f;
            if (Preparer() && !(*parsed)->assets.empty()) {
                Preparer()((*parsed)->assets, (*parsed)->drawn);
                return false;  // live in the next frame, not in this one
            }
        }
        // Looked at again in each step, so a load may be held at 0.9 for as long as the caller
        // likes, its scene in the world but not loaded.
        if (!state->allowSceneActivation) return false;
        // The scene is looked up by id again because it may have been unloaded while the load was
        // held; Activate then gets null and creates a new one. The operation ends either way, with
        // a failure recorded in the state.
        Activate(*w, name, **parsed, mode, *state, w->FindScene(state->sceneId));
        return true;
    });
    return AsyncOperation(state);
}

AsyncOperation SceneManager::UnloadSceneAsync(const SceneHandle& handle) {
    auto state = std::make_shared<AsyncOperationState>();
    World* w = World::Current();
    Scene* scene = w ? w->FindScene(handle.id()) : nullptr;
    // A scene still waiting for its activation is refused as well, and so is the persistent scene.
    if (!scene || !scene->isLoaded() || scene == w->persistentScene()) {
        LogError("SceneManager::UnloadSceneAsync(): the scene is not loaded");
        state->failed = state->isDone = true;
        state->progress = 1;
        return AsyncOperation(state);
    }
    // The operation keeps the id, not the pointer, since the scene may be gone by the time it
    // runs. It then has nothing to unload and still finishes as done.
    const int id = scene->id();
    w->AddOperation([w, id, state]() -> bool {
        if (Scene* s = w->FindScene(id)) w->UnloadScene(s);
        state->progress = 1;
        state->isDone = true;
        return true;
    });
    return AsyncOperation(state);
}

AsyncOperation SceneManager::UnloadSceneAsync(const std::string& name) {
    World* w = World::Current();
    Scene* scene = w ? w->FindSceneByName(name) : nullptr;
    // An unknown name becomes id 0, which names no scene, so the other overload logs the error and
    // returns a failed operation.
    return UnloadSceneAsync(SceneHandle(scene ? scene->id() : 0));
}

SceneHandle SceneManager::GetActiveScene() {
    World* w = World::Current();
    return SceneHandle(w && w->activeScene() ? w->activeScene()->id() : 0);
}

bool SceneManager::SetActiveScene(const SceneHandle& handle) {
    World* w = World::Current();
    Scene* s = w ? w->FindScene(handle.id()) : nullptr;
    // A scene that is in the world but not yet live cannot be made active through this call.
    if (!s || !s->isLoaded()) {
        LogError("SceneManager::SetActiveScene(): the scene is not loaded");
        return false;
    }
    w->SetActiveScene(s);
    return true;
}

SceneHandle SceneManager::GetSceneByName(const std::string& name) {
    World* w = World::Current();
    Scene* s = w ? w->FindSceneByName(name) : nullptr;
    return SceneHandle(s ? s->id() : 0);
}

// Leaves out the persistent scene just as GetSceneAt does, so indexes from 0 to sceneCount() - 1
// fit that method.
int SceneManager::sceneCount() {
    World* w = World::Current();
    if (!w) return 0;
    int n = 0;
    for (Scene* s : w->loadedScenes())
        if (s != w->persistentScene()) ++n;
    return n;
}

SceneHandle SceneManager::GetSceneAt(int index) {
    World* w = World::Current();
    if (!w) return {};
    int n = 0;
    // The persistent scene is skipped without advancing n: with persistent, A and B loaded in that
    // order, index 1 gives B. A negative or too large index falls through to an invalid handle.
    for (Scene* s : w->loadedScenes())
        if (s != w->persistentScene() && n++ == index) return SceneHandle(s->id());
    return {};
}

int SceneManager::loadFailures() {
    return g_failures;
}

void SceneManager::ResetCounts() {
    g_failures = 0;
}

}  // namespace engine

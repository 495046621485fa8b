// Loading and unloading scenes in the background, the active scene, and scene lookups.
// Parsing runs on a worker thread; objects are made on the main thread at activation.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/routine.h"
#include "engine/core/scene.h"

namespace engine {

enum class LoadSceneMode { Single, Additive };

struct AsyncOperationState {
    float progress = 0;
    bool isDone = false;
    bool allowSceneActivation = true;
    bool failed = false;
    int sceneId = 0;  // the scene a load makes, once its file has been read
};

/// Progress of a background load or unload; awaitable in routines.
class AsyncOperation {
public:
    AsyncOperation() : state_(std::make_shared<AsyncOperationState>()) {}
    explicit AsyncOperation(std::shared_ptr<AsyncOperationState> s) : state_(std::move(s)) {}

    /// 0 to 1; with activation withheld a load stops at 0.9.
    float progress() const { return state_->progress; }
    bool isDone() const { return state_->isDone; }
    bool allowSceneActivation() const { return state_->allowSceneActivation; }
    void SetAllowSceneActivation(bool allow) { state_->allowSceneActivation = allow; }
    /// True when the scene could not be found or loaded (the operation is done).
    bool failed() const { return state_->failed; }
    /// The scene a load makes: named from the moment its file has been read (progress 0.9),
    /// valid once it is live; an invalid handle before, for unloads, and after a failure.
    SceneHandle scene() const { return SceneHandle(state_->sceneId); }

    /// Awaiting resumes in the first later frame in which the operation is done (at once
    /// when it already is).
    struct Awaiter {
        std::shared_ptr<AsyncOperationState> s;
        bool await_ready() const noexcept { return s->isDone; }
        void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
            auto& st = *h.promise().state;
            st.wait = WaitKind::Until;
            st.waitFrame = detail::CurrentFrame();
            st.until = [op = s] { return op->isDone; };
        }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() const { return Awaiter{state_}; }

private:
    std::shared_ptr<AsyncOperationState> state_;
};

class SceneManager {
public:
    /// Loads assets/scenes/<name>.json now (the host's first scene). False on failure.
    static bool LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    static AsyncOperation LoadSceneAsync(const std::string& name,
                                         LoadSceneMode mode = LoadSceneMode::Single);
    static AsyncOperation UnloadSceneAsync(const std::string& name);
    static AsyncOperation UnloadSceneAsync(const SceneHandle& scene);

    static SceneHandle GetActiveScene();
    static bool SetActiveScene(const SceneHandle& scene);
    /// A loaded scene of that name (an invalid handle if there is none).
    static SceneHandle GetSceneByName(const std::string& name);
    static int sceneCount();
    static SceneHandle GetSceneAt(int index);

    /// Scene files that could not be loaded since the run started.
    static int loadFailures();
    /// The run: counts from nothing again.
    static void ResetCounts();

    /// When on, an asynchronous load waits for its file at its first step instead of looking
    /// again each frame, so a run at a fixed step takes the same frames however fast the
    /// machine reads (the headless host: its runs repeat frame for frame). Off by default.
    static void SetRepeatableLoads(bool on);
    static bool repeatableLoads();

    /// Makes a scene's assets ready for drawing (GPU buffers, shaders) on the main thread,
    /// given the assets its file names and, of each object drawn, the assets it draws with
    /// (a mesh and a material, say). An asynchronous load calls it in the frame after its
    /// assets were loaded on the worker, and makes the scene live the frame after that, so
    /// neither the preparation nor the scene's first frame falls in one frame with the
    /// other. Null (the default) prepares nothing and takes no frame.
    using AssetPreparer =
        std::function<void(const std::vector<std::shared_ptr<Object>>& assets,
                           const std::vector<std::vector<std::shared_ptr<Object>>>& drawn)>;
    static void SetAssetPreparer(AssetPreparer preparer);
};

}  // namespace engine

// The running engine: scenes, the behaviours in wake order, the routine scheduler, the
// frame loop and deferred destruction. Hosts and tests make one and step it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/scheduler.h"

namespace engine {

class Behaviour;
class Component;
class Scene;
class SceneObject;
class SceneLoader;
class AsyncOperation;
struct AsyncOperationState;

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// The world that static facades (SceneManager, Time, lookups) act on.
    static World* Current();

    Scheduler& scheduler() { return scheduler_; }

    /// One frame, everything but presenting: input snapshot, scene loading, Start, Update,
    /// routines, LateUpdate, layout, drawing, end-of-frame routines, deferred destruction.
    void Step(float deltaTime);

    /// Frame phases a subsystem can join, in frame order.
    enum class Phase { Input, Layout, Render, AfterRender };
    /// Registers a callback run at `phase` of every frame; returns an id for RemoveHook.
    int AddHook(Phase phase, std::function<void()> hook);
    void RemoveHook(int id);

    // --- scenes ---
    Scene* CreateScene(const std::string& name);
    Scene* activeScene() const { return active_; }
    void SetActiveScene(Scene* scene) { active_ = scene; }
    Scene* persistentScene();
    Scene* FindScene(int id) const;
    Scene* FindSceneByName(const std::string& name) const;
    /// Loaded scenes in load order, the persistent scene last (if it exists).
    std::vector<Scene*> loadedScenes() const;
    /// Makes a scene's objects live (wakes active roots) and marks it loaded.
    void ActivateScene(Scene* scene);
    /// Destroys a scene's objects at once and forgets the scene.
    void UnloadScene(Scene* scene);
    void MoveToPersistent(SceneObject* object);

    /// Pending async operations advanced in the scene phase of each frame.
    void AddOperation(std::function<bool()> tick);

    // --- lifecycle, called by objects and components ---
    void OnActivated(SceneObject* object);
    void OnDeactivated(SceneObject* object);
    void OnComponentAttached(Component* component);
    void OnBehaviourEnabled(Behaviour* behaviour, bool enabled);
    void Destroy(Object* object);
    void DestroyImmediate(Object* object);

    /// Exceptions caught from lifecycle calls since the world started.
    int exceptionCount() const { return exceptions_; }
    /// Scenes made live so far (ActivateScene calls): a frame that made one has built and
    /// drawn a whole scene, and freed much on the way.
    int scenesActivated() const { return scenesActivated_; }
    /// Every live behaviour, in wake order.
    std::vector<Behaviour*> behaviours() const;
    /// Calls `f` with every live behaviour in wake order, making no list. Behaviours woken
    /// during the walk are not visited; `f` must not destroy any.
    template <class F>
    void ForEachBehaviour(F&& f) const {
        const size_t n = behaviours_.size();
        for (size_t i = 0; i < n && i < behaviours_.size(); ++i)
            if (Behaviour* b = behaviours_[i].Get()) f(b);
    }
    /// Calls `f` with each scene loadedScenes() lists, in that order, making no list.
    template <class F>
    void ForEachLoadedScene(F&& f) const {
        for (const auto& s : scenes_)
            if (SceneIsListed(s.get())) f(s.get());
        if (persistent_) f(persistent_);
    }

private:
    template <class F>
    void Guard(Behaviour* b, const char* call, F&& f);
    void Wake(Behaviour* b);
    void RunStarts();
    void FlushDestroyed();
    void DestroyTree(SceneObject* object);
    void DestroyComponentNow(Component* c);
    void RunHooks(Phase phase);
    bool SceneIsListed(const Scene* scene) const;

    Scheduler scheduler_;
    std::vector<Ref<Behaviour>> behaviours_;
    std::vector<Ref<Behaviour>> pendingStart_;
    std::vector<Ref<Behaviour>> starting_, keepPending_;  // RunStarts' lists, kept for capacity
    std::vector<Ref<Object>> pendingDestroy_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    Scene* active_ = nullptr;
    Scene* persistent_ = nullptr;
    int nextSceneId_ = 1;
    struct HookEntry {
        int id;
        Phase phase;
        // Shared: a hook runs from a copy of this pointer, since it may add or remove hooks.
        std::shared_ptr<std::function<void()>> fn;
    };
    std::vector<HookEntry> hooks_;
    int nextHookId_ = 1;
    std::vector<std::function<bool()>> operations_;
    int exceptions_ = 0;
    int scenesActivated_ = 0;
    World* previous_ = nullptr;
};

/// Destroys an object or component at the end of the frame.
void Destroy(Object* object);
/// Destroys an object or component now.
void DestroyImmediate(Object* object);
/// Moves a root object into the persistent scene, where it survives scene changes.
void DontDestroyOnLoad(SceneObject* object);

}  // namespace engine

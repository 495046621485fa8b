// The one way the application changes scenes: swaps the main scene for another, adds scenes
// beside it and removes them, each in a background routine with UI input switched off.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"

namespace engine {
class EventSystem;
class TypeRegistry;
}  // namespace engine

struct SceneControlTestAccess;

class SceneControl : public engine::Behaviour {
public:
    /// A routine run between loading the new scene and removing the old one; it receives
    /// (old scene, new scene).
    using BetweenNewAndOldHook =
        std::function<engine::Routine(engine::SceneHandle, engine::SceneHandle)>;

    /// The controller; made, hidden and kept across scene changes on first use.
    static SceneControl* Instance();

    /// The scene treated as the main scene; replaced at the end of every swap.
    const engine::SceneHandle& Current() const { return current_; }
    /// Scenes added by AddScene, in the order they were added.
    const std::vector<engine::SceneHandle>& AddList() const { return addList_; }
    /// True from the first step of an operation until it ends.
    bool IsLoading() const { return isLoading_; }

    // One-shot options: set just before an operation; every operation resets them at its end.
    /// Run by a swap after the new scene has loaded, before the old one is removed.
    BetweenNewAndOldHook BetweenNewAndOld;
    /// Swap: hold the new scene back until the hook has run, then make it live in one step.
    bool FinallySceneActivate = true;
    /// Swap: unload every added scene as part of the swap.
    bool FinallyAddSceneRemove = true;
    /// Swap and add: switch off an audio listener once the new scene is live.
    bool AutoListenerDisable = true;
    /// Every operation: switch the UI event system off while it runs.
    bool AutoEventSystemDisable = true;

    /// Takes the engine's active scene as Current (after a change made by other means).
    void ChangeCurrentScene();

    /// Swaps Current for the scene `newName` with the options as they stand.
    void SwapScene(const std::string& newName);
    /// Same, with BetweenNewAndOld set to `betweenNewAndOld` first (an empty one clears it).
    void SwapScene(const std::string& newName, BetweenNewAndOldHook betweenNewAndOld);
    /// Same, with FinallySceneActivate and then BetweenNewAndOld set first.
    void SwapScene(const std::string& newName, BetweenNewAndOldHook betweenNewAndOld,
                   bool finallySceneActivate);
    /// Loads `addName` beside the main scene unless AddList already holds it.
    void AddScene(const std::string& addName);
    /// Unloads the first AddList entry named `removeName`, if there is one.
    void RemoveScene(const std::string& removeName);
    /// Unloads every added scene and empties AddList.
    void AllRemoveScene();

private:
    friend struct SceneControlTestAccess;

    /// Lives in a routine's frame: a routine that is stopped before its end (its object
    /// deactivated or destroyed, or an exception) gives input back when the frame goes. A
    /// plain disable of the component stops no routine, so it changes nothing.
    class Unfinished {
    public:
        explicit Unfinished(SceneControl* control) : control_(control) {}
        ~Unfinished();
        Unfinished(const Unfinished&) = delete;
        Unfinished& operator=(const Unfinished&) = delete;
        /// The routine reached its end.
        void Done() { done_ = true; }

    private:
        engine::Ref<SceneControl> control_;
        bool done_ = false;
    };

    void Initialize();
    void ResteProperties();

    engine::Routine SwapSceneRoutin(std::string newName);
    engine::Routine AddSceneRoutin(std::string addName);
    engine::Routine RemoveSceneRoutin(std::string removeName);
    engine::Routine AllRemoveSceneRoutin();
    /// Gives the memory of a swapped-out scene back to the system, a few frames after the swap.
    engine::Routine GiveBackFreedMemoryRoutin();

    /// Switches off the listener of the main camera, else of the first enabled camera with one.
    static void DisableAudioListener();
    /// Switches off the first listener under the root objects of `target`.
    static void DisableAudioListener(const engine::SceneHandle& target);

    /// Switches an event system off and remembers it until Restore gives it back.
    void Hold(engine::EventSystem* eventSystem);
    void Restore(engine::EventSystem* eventSystem);
    /// Forgets an event system without switching it on (the swap leaves the old scene's off).
    void Release(engine::EventSystem* eventSystem);
    /// Switches on every event system still held: the way out of a failed operation.
    void GiveBackInput();
    /// A routine stopped midway: input back on, options reset, one warning.
    void Abandon();

    engine::SceneHandle current_;
    std::vector<engine::SceneHandle> addList_;
    bool isLoading_ = false;
    std::vector<engine::Ref<engine::EventSystem>> held_;

    static inline engine::Ref<SceneControl> instance;
};

/// Registers SceneControl with the type registry.
void RegisterSceneControlTypes();

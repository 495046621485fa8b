#include "app/scenes/scene_control.h"

#include <algorithm>
#include <exception>

#include "engine/audio/audio_listener.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"
#include "engine/platform/freed_memory.h"
#include "engine/render/camera.h"
#include "engine/ui/event_system.h"

using engine::EventSystem;
using engine::Ref;
using engine::SceneHandle;
using engine::SceneManager;

// A Ref to a destroyed object tests false, so a controller that was destroyed is replaced by a new
// one on the next call, with an empty AddList and the active scene as Current.
SceneControl* SceneControl::Instance() {
    if (!instance) {
        engine::SceneObject* object = engine::SceneObject::Create("SceneControl");
        SceneControl* control = object->AddComponent<SceneControl>();
        instance = control;
        object->SetHideFlags(engine::HideFlags::HideAndDontSave);
        control->Initialize();
        engine::DontDestroyOnLoad(object);
    }
    return instance.Get();
}

void SceneControl::Initialize() {
    current_ = SceneManager::GetActiveScene();
    ResteProperties();
}

void SceneControl::ChangeCurrentScene() {
    current_ = SceneManager::GetActiveScene();
}

// Ends the loading state and puts the options back to their defaults. It does not touch held_, so
// a failing operation has to call GiveBackInput as well.
void SceneControl::ResteProperties() {
    isLoading_ = false;
    BetweenNewAndOld = nullptr;
    FinallySceneActivate = true;
    FinallyAddSceneRemove = true;
    AutoListenerDisable = true;
    AutoEventSystemDisable = true;
}

void SceneControl::SwapScene(const std::string& newName) {
    StartRoutine(SwapSceneRoutin(newName));
}

void SceneControl::SwapScene(const std::string& newName, BetweenNewAndOldHook betweenNewAndOld) {
    BetweenNewAndOld = std::move(betweenNewAndOld);
    StartRoutine(SwapSceneRoutin(newName));
}

// The options are stored before the routine starts, because the routine reads them from the
// members and not from parameters.
void SceneControl::SwapScene(const std::string& newName, BetweenNewAndOldHook betweenNewAndOld,
                             bool finallySceneActivate) {
    FinallySceneActivate = finallySceneActivate;
    BetweenNewAndOld = std::move(betweenNewAndOld);
    StartRoutine(SwapSceneRoutin(newName));
}

void SceneControl::AddScene(const std::string& addName) {
    StartRoutine(AddSceneRoutin(addName));
}

void SceneControl::RemoveScene(const std::string& removeName) {
    StartRoutine(RemoveSceneRoutin(removeName));
}

void SceneControl::AllRemoveScene() {
    StartRoutine(AllRemoveSceneRoutin());
}

// Does nothing after Done, or when the controller itself has been destroyed and the Ref is empty.
SceneControl::Unfinished::~Unfinished() {
    if (!done_ && control_) control_->Abandon();
}

// Leaves current_ and addList_ as they stood when the routine stopped; only input and options are
// put right.
void SceneControl::Abandon() {
    engine::LogWarning("SceneControl: an operation was stopped midway; input is switched back on");
    GiveBackInput();
    ResteProperties();
}

// The Ref kept in held_ lets later steps notice that the event system was destroyed with its
// scene. A null argument adds no entry.
void SceneControl::Hold(EventSystem* eventSystem) {
    if (!eventSystem) return;
    eventSystem->SetEnabled(false);
    held_.emplace_back(eventSystem);
}

// Removes one matching entry at most, then sweeps out the empty Refs. Passing null is harmless,
// since it can only match an entry that the sweep would drop anyway.
void SceneControl::Release(EventSystem* eventSystem) {
    auto it = std::find_if(held_.begin(), held_.end(), [eventSystem](const Ref<EventSystem>& r) {
        return r.Get() == eventSystem;
    });
    if (it != held_.end()) held_.erase(it);
    // Destroyed ones drop out as well.
    held_.erase(
        std::remove_if(held_.begin(), held_.end(), [](const Ref<EventSystem>& r) { return !r; }),
        held_.end());
}

void SceneControl::Restore(EventSystem* eventSystem) {
    if (!eventSystem) return;
    eventSystem->SetEnabled(true);
    Release(eventSystem);
}

// The list is emptied before any event system is switched on, so a change to held_ during
// SetEnabled cannot disturb this loop.
void SceneControl::GiveBackInput() {
    auto held = std::move(held_);
    held_.clear();
    for (auto& r : held)
        if (r) r->SetEnabled(true);
}

engine::Routine SceneControl::SwapSceneRoutin(std::string newName) {
    Unfinished unfinished(this);
    Ref<EventSystem> tempEventSystem;
    isLoading_ = true;
    // The hook as it stands at the start: a caller (or another operation's reset) changing
    // the property later does not change this swap, and the callable lives as long as it.
    const BetweenNewAndOldHook betweenNewAndOld = BetweenNewAndOld;

    // The event system in charge now goes off whatever the options say, and stays off: it
    // belongs to the old scene, which is about to go.
    Ref<EventSystem> firstEventSystem = EventSystem::current();
    Hold(firstEventSystem);

    engine::AsyncOperation tempOperator =
        SceneManager::LoadSceneAsync(newName, engine::LoadSceneMode::Additive);

    // Step A: the new scene has gone live.
    auto afterActivation = [this, &tempEventSystem] {
        if (AutoListenerDisable) DisableAudioListener();
        tempEventSystem = EventSystem::current();
        if (AutoEventSystemDisable && tempEventSystem) Hold(tempEventSystem);
    };

    if (FinallySceneActivate) {
        tempOperator.SetAllowSceneActivation(false);
        co_await engine::WaitWhile([tempOperator] { return tempOperator.progress() < 0.9f; });
    } else {
        co_await tempOperator;
        if (!tempOperator.failed()) afterActivation();
    }

    if (tempOperator.failed()) {
        // Nothing new to go to: the old scene keeps its place and gets its input back.
        engine::LogError("SceneControl::SwapSceneRoutin(): scene '" + newName +
                         "' could not be loaded; staying on '" + current_.name() + "'");
        GiveBackInput();
        ResteProperties();
        unfinished.Done();
        co_return;
    }

    if (betweenNewAndOld) {
        engine::Routine hook;
        try {
            // With activation held back the new scene is named but not yet live.
            hook = betweenNewAndOld(current_, tempOperator.scene());
        } catch (const std::exception& e) {
            engine::LogError(
                std::string("SceneControl::SwapSceneRoutin(): the BetweenNewAndOld hook threw: ") +
                e.what());
        }
        if (hook.valid()) co_await std::move(hook);
    }

    if (FinallySceneActivate) {
        tempOperator.SetAllowSceneActivation(true);
        co_await tempOperator;
        if (tempOperator.failed()) {
            // Its objects could not be made: the old scene has lost nothing and stays.
            engine::LogError("SceneControl::SwapSceneRoutin(): scene '" + newName +
                             "' could not be made live; staying on '" + current_.name() + "'");
            GiveBackInput();
            ResteProperties();
            unfinished.Done();
            co_return;
        }
        afterActivation();
        if (current_.IsValid())
            for (engine::SceneObject* root : current_.GetRootGameObjects())
                engine::DestroyImmediate(root);
    }

    if (FinallyAddSceneRemove) {
        const std::vector<SceneHandle> walk = addList_;  // a copy: the walk must not see changes
        for (const SceneHandle& added : walk) {
            const std::string name = added.name();
            if (name.empty()) continue;
            co_await SceneManager::UnloadSceneAsync(name);
        }
        addList_.clear();
    }

    if (current_.IsValid()) co_await SceneManager::UnloadSceneAsync(current_);
    // What only the old scenes used (their textures, sprites, templates) goes with them, and
    // the memory they held goes back to the system rather than staying with the process
    // (after the camera screen, some 25 MB of freed blocks that the heap would keep).
    engine::Resources::UnloadUnusedAssets();
    StartRoutine(GiveBackFreedMemoryRoutin());

    Release(firstEventSystem);
    if (AutoEventSystemDisable && tempEventSystem) Restore(tempEventSystem);

    current_ = tempOperator.scene();
    if (current_.IsValid()) SceneManager::SetActiveScene(current_);
    ResteProperties();
    unfinished.Done();
}

engine::Routine SceneControl::GiveBackFreedMemoryRoutin() {
    // A few frames on: the graphics driver lets go of a deleted texture's memory only once the
    // frames that drew with it are done (given back at once, a third of it stayed).
    for (int i = 0; i < 3; ++i) co_await engine::NextFrame();
    engine::FreedMemory::GiveBack();
}

// A name already in addList_ loads nothing, but the options are still reset, so they do not carry
// over to the next operation.
engine::Routine SceneControl::AddSceneRoutin(std::string addName) {
    Unfinished unfinished(this);
    const bool known =
        std::any_of(addList_.begin(), addList_.end(),
                    [&addName](const SceneHandle& s) { return s.name() == addName; });
    if (!known) {
        isLoading_ = true;
        // Taken before the load, so the event system held and later restored is the one already in
        // charge, not one that arrives with the added scene.
        Ref<EventSystem> tempEventSystem = EventSystem::current();
        if (AutoEventSystemDisable && tempEventSystem) Hold(tempEventSystem);

        engine::AsyncOperation load =
            SceneManager::LoadSceneAsync(addName, engine::LoadSceneMode::Additive);
        co_await load;

        if (load.failed()) {
            engine::LogError("SceneControl::AddSceneRoutin(): scene '" + addName +
                             "' could not be loaded");
            GiveBackInput();
            ResteProperties();
            unfinished.Done();
            co_return;
        }
        const SceneHandle scene = SceneManager::GetSceneByName(addName);
        if (AutoListenerDisable) DisableAudioListener(scene);
        if (AutoEventSystemDisable && tempEventSystem) Restore(tempEventSystem);
        // The scene is listed only after a successful load, so a failed name can be tried again.
        addList_.push_back(scene);
    }
    ResteProperties();
    unfinished.Done();
}

engine::Routine SceneControl::RemoveSceneRoutin(std::string removeName) {
    Unfinished unfinished(this);
    auto found =
        std::find_if(addList_.begin(), addList_.end(),
                     [&removeName](const SceneHandle& s) { return s.name() == removeName; });
    if (found != addList_.end()) {
        // The handle is copied because the iterator may not survive the wait below: addList_ can
        // change while the routine is suspended.
        const SceneHandle tempScene = *found;
        isLoading_ = true;
        Ref<EventSystem> tempEventSystem = EventSystem::current();
        if (AutoEventSystemDisable && tempEventSystem) Hold(tempEventSystem);

        co_await SceneManager::UnloadSceneAsync(removeName);

        if (AutoEventSystemDisable && tempEventSystem) Restore(tempEventSystem);
        // An unloaded handle no longer compares equal to anything: find the entry by id.
        auto it =
            std::find_if(addList_.begin(), addList_.end(),
                         [&tempScene](const SceneHandle& s) { return s.id() == tempScene.id(); });
        if (it != addList_.end()) addList_.erase(it);
    }
    ResteProperties();
    unfinished.Done();
}

// The list keeps its entries until the last unload has been awaited, so AddList still shows them
// meanwhile. Entries without a name are skipped and then dropped by the clear.
engine::Routine SceneControl::AllRemoveSceneRoutin() {
    Unfinished unfinished(this);
    isLoading_ = true;
    Ref<EventSystem> tempEventSystem = EventSystem::current();
    if (AutoEventSystemDisable && tempEventSystem) Hold(tempEventSystem);

    const std::vector<SceneHandle> walk = addList_;  // a copy: the walk must not see changes
    for (const SceneHandle& added : walk) {
        const std::string name = added.name();
        if (name.empty()) continue;
        co_await SceneManager::UnloadSceneAsync(name);
    }

    // Restoring comes before ResteProperties, which would set AutoEventSystemDisable back to true
    // and lose the caller's choice.
    if (AutoEventSystemDisable && tempEventSystem) Restore(tempEventSystem);
    addList_.clear();
    ResteProperties();
    unfinished.Done();
}

// The main camera's children are searched first; the other cameras are tried only if that gives
// nothing. At most one listener is switched off, and none is a valid outcome.
void SceneControl::DisableAudioListener() {
    engine::AudioListener* listener = nullptr;
    if (engine::Camera* main = engine::Camera::main())
        listener = main->GetComponentInChildren<engine::AudioListener>();
    if (!listener)
        for (engine::Camera* camera : engine::Camera::allCameras())
            if ((listener = camera->GetComponentInChildren<engine::AudioListener>())) break;
    if (listener) listener->SetEnabled(false);
}

// Limited to one scene, so adding a scene silences its own listener and leaves the main scene's
// on. Roots are searched in order and the search ends at the first hit.
void SceneControl::DisableAudioListener(const SceneHandle& target) {
    if (!target.IsValid()) return;
    for (engine::SceneObject* root : target.GetRootGameObjects())
        if (auto* listener = root->GetComponentInChildren<engine::AudioListener>()) {
            listener->SetEnabled(false);
            return;
        }
}

// Registers the component by name alone, with no fields or methods.
void RegisterSceneControlTypes() {
    engine::TypeRegistry::Get().Component<SceneControl>("SceneControl");
}

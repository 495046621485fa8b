/*
 * Runs the frame loop and the object lifecycle: it owns the scenes, makes the Behaviour callbacks
 * and destroys objects. Step() fixes the order of a frame, from input hooks and scene operations
 * through Start, Update, routines and LateUpdate to layout, render and queued destruction.
 * Activating an object, attaching a component or enabling a behaviour leads to Wake(), which
 * enrols the behaviour for later frames; awoken_, started_ and enableCalled_ record which
 * callbacks it has had. A callback may destroy or deactivate what is being walked, so the walks
 * use indexes or snapshots of Ref handles, which turn empty once their object is gone.
 */
#include "engine/core/world.h"

#include <algorithm>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/type_registry.h"

namespace engine {
namespace {
World* g_current = nullptr;
}

// Worlds nest: the new one becomes current and remembers the one before it. They must therefore
// end in reverse order of construction, since the destructor simply puts previous_ back.
World::World() : previous_(g_current) {
    SceneObject::ReleaseDiscarded();
    g_current = this;
    Time::Reset();
    SetLogFrameSource([] { return Time::frameCount(); });
}

World::~World() {
    // A quiet teardown: routines end, objects are deleted without lifecycle calls.
    scheduler_.Clear();
    for (auto& s : scenes_) {
        for (auto& r : s->roots_) r->ExpireTree();
        s->loaded_ = false;
    }
    // Deleting the scenes comes after the trees of all of them have been expired, and before
    // g_current changes, so destructors that ask for World::Current() still get this world.
    scenes_.clear();
    g_current = previous_;
    if (!g_current) SetLogFrameSource(nullptr);
}

World* World::Current() {
    return g_current;
}

// Runs one callback so that an exception is counted and logged but does not stop the remaining
// behaviours. A throwing Update on an object called Door is reported as "<type>.Update on 'Door'
// threw: ...".
template <class F>
void World::Guard(Behaviour* b, const char* call, F&& f) {
    // Names are only built for a failure (nothing is allocated on the way that does not
    // throw); the call may have destroyed the behaviour, whose type is still known then.
    const Ref<Behaviour> keep(b);
    // Taken before the call because typeid(*b) needs a live object; the type_info itself lasts for
    // the whole program.
    const std::type_info& type = typeid(*b);
    auto who = [&]() -> std::string {
        if (keep) return b->typeName() + "." + call + " on '" + b->objectName() + "'";
        const TypeInfo* info = TypeRegistry::Get().Find(std::type_index(type));
        return (info ? info->name : TypeRegistry::CppName(type)) + "." + call +
               " on a destroyed object";
    };
    try {
        f();
    } catch (const std::exception& e) {
        ++exceptions_;
        LogError(who() + " threw: " + e.what());
    } catch (...) {
        ++exceptions_;
        LogError(who() + " threw an unknown exception");
    }
}

// Ids count upwards and are not reused, so an old id cannot remove a newer hook. Hooks of one
// phase run in the order they were added.
int World::AddHook(Phase phase, std::function<void()> hook) {
    hooks_.push_back(
        {nextHookId_, phase, std::make_shared<std::function<void()>>(std::move(hook))});
    return nextHookId_++;
}

void World::RemoveHook(int id) {
    hooks_.erase(std::remove_if(hooks_.begin(), hooks_.end(),
                                [id](const HookEntry& h) { return h.id == id; }),
                 hooks_.end());
}

void World::RunHooks(Phase phase) {
    for (size_t i = 0; i < hooks_.size(); ++i) {
        if (hooks_[i].phase != phase) continue;
        // Copying the shared_ptr keeps the function alive while it runs, even if it removes its
        // own entry or an addition reallocates hooks_.
        const auto fn = hooks_[i].fn;  // the hook may add or remove hooks
        try {
            (*fn)();
        } catch (const std::exception& e) {
            ++exceptions_;
            LogError(std::string("World::Step(): a frame hook threw: ") + e.what());
        }
    }
}

void World::AddOperation(std::function<bool()> tick) {
    operations_.push_back(std::move(tick));
}

void World::Step(float dt) {
    Time::Advance(dt);
    RunHooks(Phase::Input);

    // Scene loading: each operation reports whether it has finished.
    if (!operations_.empty()) {
        // Moved out first: an operation added by a running one lands in the emptied operations_
        // and gets its first tick next frame.
        auto ops = std::move(operations_);
        operations_.clear();
        for (auto& op : ops) {
            // Starts as true so that an operation that throws counts as finished and is dropped
            // instead of being retried.
            bool finished = true;
            try {
                finished = op();
            } catch (const std::exception& e) {
                ++exceptions_;
                LogError(std::string("World::Step(): a scene operation threw: ") + e.what());
            }
            if (!finished) operations_.push_back(std::move(op));
        }
    }

    RunStarts();

    // Walk by index: behaviours woken during the walk are appended and start next frame.
    const size_t n = behaviours_.size();
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = behaviours_[i].Get();
        if (b && b->started_ && b->isActiveAndEnabled()) Guard(b, "Update", [b] { b->Update(); });
    }

    scheduler_.ResumeFramePhase(Time::frameCount(), Time::timeAsDouble());

    // The size is read again on each pass, yet a behaviour woken during Update is still skipped:
    // its started_ stays false until RunStarts() in the next Step().
    for (size_t i = 0; i < behaviours_.size(); ++i) {
        Behaviour* b = behaviours_[i].Get();
        if (b && b->started_ && b->isActiveAndEnabled())
            Guard(b, "LateUpdate", [b] { b->LateUpdate(); });
    }

    RunHooks(Phase::Layout);
    RunHooks(Phase::Render);
    scheduler_.ResumeEndOfFramePhase(Time::frameCount());
    RunHooks(Phase::AfterRender);
    FlushDestroyed();

    // Dead entries are dropped only here, after the walks, so the indexes used above stay valid
    // while callbacks destroy objects.
    behaviours_.erase(
        std::remove_if(behaviours_.begin(), behaviours_.end(), [](const auto& r) { return !r; }),
        behaviours_.end());
}

// Calls Start once on behaviours that are active and enabled, and holds the others back. With A
// disabled and B ready, where B's Start wakes C, A goes to keep and C into the emptied
// pendingStart_; the list for the next frame becomes A, C.
void World::RunStarts() {
    if (pendingStart_.empty()) return;
    // Swapped with kept lists: a behaviour waiting to be enabled costs no allocation a frame.
    std::vector<Ref<Behaviour>>& pending = starting_;
    std::vector<Ref<Behaviour>>& keep = keepPending_;
    pending.clear();
    keep.clear();
    std::swap(pending, pendingStart_);
    for (auto& r : pending) {
        Behaviour* b = r.Get();
        if (!b || b->started_) continue;
        if (!b->isActiveAndEnabled()) {
            keep.push_back(r);
            continue;
        }
        // Set before the call, so a Start that throws is not repeated and the behaviour still gets
        // its updates.
        b->started_ = true;
        Guard(b, "Start", [b] { b->Start(); });
    }
    keep.insert(keep.end(), pendingStart_.begin(), pendingStart_.end());
    std::swap(pendingStart_, keep);
    pending.clear();
    keep.clear();
}

// Enrols a behaviour once in its life. The flag is set before Awake runs, so an Awake that leads
// back here, for instance by toggling its own object, does not run twice.
void World::Wake(Behaviour* b) {
    if (b->awoken_) return;
    b->awoken_ = true;
    behaviours_.emplace_back(b);
    pendingStart_.emplace_back(b);
    Guard(b, "Awake", [b] { b->Awake(); });
}

// Includes behaviours that are disabled or not yet started. The raw pointers hold only until the
// next destruction, so they should not be stored across frames.
std::vector<Behaviour*> World::behaviours() const {
    std::vector<Behaviour*> out;
    for (const auto& r : behaviours_)
        if (r) out.push_back(r.Get());
    return out;
}

namespace {
// A snapshot, since callbacks may add or remove components and would invalidate an iterator into
// the object's own list.
std::vector<Ref<Behaviour>> BehavioursOf(SceneObject* o) {
    std::vector<Ref<Behaviour>> out;
    for (const auto& c : o->components())
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) out.emplace_back(b);
    return out;
}
std::vector<Ref<SceneObject>> ChildrenOf(SceneObject* o) {
    std::vector<Ref<SceneObject>> out;
    for (const auto& c : o->children()) out.emplace_back(c.get());
    return out;
}
}  // namespace

// Goes parent first, and gives each behaviour its Awake and then its OnEnable before the next one
// is woken.
void World::OnActivated(SceneObject* object) {
    Ref<SceneObject> keep(object);
    for (auto& r : BehavioursOf(object)) {
        if (!keep || !keep->activeInHierarchy()) return;  // a callback deactivated or destroyed it
        Behaviour* b = r.Get();
        if (!b) continue;
        Wake(b);
        // Everything is tested again because Awake may have disabled, deactivated or destroyed the
        // behaviour, or already caused its OnEnable through OnBehaviourEnabled().
        if (b->enabled_ && !b->enableCalled_ && keep && keep->activeInHierarchy() && r) {
            b->enableCalled_ = true;
            Guard(b, "OnEnable", [b] { b->OnEnable(); });
        }
    }
    for (auto& c : ChildrenOf(object)) {
        if (!keep || !keep->activeInHierarchy()) return;
        if (c && c->activeSelf()) OnActivated(c.Get());
    }
}

// Routines stop even for a behaviour that is disabled, while OnDisable goes only to those that had
// OnEnable. Children that are inactive themselves are passed over, as their subtree was not
// active.
void World::OnDeactivated(SceneObject* object) {
    Ref<SceneObject> keep(object);
    for (auto& r : BehavioursOf(object)) {
        Behaviour* b = r.Get();
        if (!b) continue;
        scheduler_.StopAllOf(b);
        if (b->enableCalled_) {
            b->enableCalled_ = false;
            Guard(b, "OnDisable", [b] { b->OnDisable(); });
        }
    }
    if (!keep) return;
    for (auto& c : ChildrenOf(object))
        if (c && c->activeSelf()) OnDeactivated(c.Get());
}

// On an inactive object nothing happens yet; OnActivated() wakes the component when the object
// becomes active.
void World::OnComponentAttached(Component* component) {
    auto* b = dynamic_cast<Behaviour*>(component);
    if (!b || !component->sceneObject() || !component->sceneObject()->activeInHierarchy()) return;
    Ref<Behaviour> keep(b);
    Wake(b);
    if (keep && b->enabled_ && !b->enableCalled_ && b->sceneObject()->activeInHierarchy()) {
        b->enableCalled_ = true;
        Guard(b, "OnEnable", [b] { b->OnEnable(); });
    }
}

// A change on an inactive object makes no callback here; OnActivated() reads enabled_ later.
// Unlike OnDeactivated(), disabling does not stop the behaviour's routines.
void World::OnBehaviourEnabled(Behaviour* b, bool enabled) {
    if (!b->sceneObject() || !b->sceneObject()->activeInHierarchy()) return;
    if (enabled && !b->enableCalled_) {
        Wake(b);
        b->enableCalled_ = true;
        Guard(b, "OnEnable", [b] { b->OnEnable(); });
    } else if (!enabled && b->enableCalled_) {
        b->enableCalled_ = false;
        Guard(b, "OnDisable", [b] { b->OnDisable(); });
    }
}

// Only queues the object; Step() destroys it at the end of the frame. If it is queued twice, the
// second Ref is empty by its turn and is skipped.
void World::Destroy(Object* object) {
    if (object) pendingDestroy_.emplace_back(object);
}

void World::DestroyImmediate(Object* object) {
    if (!object || !object->alive()) return;
    if (auto* so = dynamic_cast<SceneObject*>(object)) {
        DestroyTree(so);
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        DestroyComponentNow(c);
    } else {
        LogWarning("World::DestroyImmediate(): '" + object->name() +
                   "' is an asset; assets are released when nothing holds them");
    }
}

void World::FlushDestroyed() {
    // Destruction callbacks may queue more destruction: repeat until none is left.
    for (int round = 0; round < 16 && !pendingDestroy_.empty(); ++round) {
        auto list = std::move(pendingDestroy_);
        pendingDestroy_.clear();
        for (auto& r : list)
            if (r) DestroyImmediate(r.Get());
    }
}

void World::DestroyTree(SceneObject* object) {
    Ref<SceneObject> keep(object);
    if (object->isPrototype()) {
        LogError("World::DestroyImmediate(): '" + object->name() +
                 "' belongs to a template and is not destroyed");
        return;
    }
    if (object->activeInHierarchy()) OnDeactivated(object);
    // OnDisable may itself have destroyed this tree; going on would use a deleted object. The same
    // test follows the OnDestroy calls.
    if (!keep) return;
    // OnDestroy for every woken behaviour of the tree, children before their parent.
    std::function<void(SceneObject*)> callDestroy = [&](SceneObject* o) {
        for (auto& c : ChildrenOf(o))
            if (c) callDestroy(c.Get());
        for (auto& r : BehavioursOf(o)) {
            Behaviour* b = r.Get();
            if (!b) continue;
            // Needed again although OnDeactivated() stops routines: that call is skipped for an
            // inactive tree, and OnDisable may have started new ones.
            scheduler_.StopAllOf(b);
            if (b->awoken_) Guard(b, "OnDestroy", [b] { b->OnDestroy(); });
        }
    };
    callDestroy(object);
    if (!keep) return;
    // Expired before it is detached and deleted, so handles into the tree are already empty when
    // destructors run.
    object->ExpireTree();
    auto mine = object->DetachFromOwner();
    mine.reset();
}

void World::DestroyComponentNow(Component* c) {
    SceneObject* o = c->sceneObject();
    if (!o) return;
    if (c == o->transform()) {
        LogError("World::DestroyImmediate(): the transform of '" + o->name() +
                 "' cannot be destroyed alone");
        return;
    }
    Ref<Component> keep(c);
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
        scheduler_.StopAllOf(b);
        if (b->enableCalled_) {
            b->enableCalled_ = false;
            Guard(b, "OnDisable", [b] { b->OnDisable(); });
        }
        if (keep && b->awoken_) Guard(b, "OnDestroy", [b] { b->OnDestroy(); });
    }
    if (!keep) return;
    c->ExpireLifetime();
    HierarchyPass::Invalidate();
    // components() gives only a const view, hence the cast. The list owns the component, so
    // erasing the entry deletes it and c must not be used afterwards.
    auto& list = const_cast<std::vector<std::unique_ptr<Component>>&>(o->components());
    list.erase(
        std::remove_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; }),
        list.end());
}

// The pointer stays valid as scenes_ grows, because the vector holds unique_ptrs; it ends with
// UnloadScene() or the world.
Scene* World::CreateScene(const std::string& name) {
    scenes_.push_back(std::make_unique<Scene>(nextSceneId_++, name));
    return scenes_.back().get();
}

Scene* World::persistentScene() {
    if (!persistent_) {
        persistent_ = CreateScene("DontDestroyOnLoad");
        persistent_->loaded_ = true;
    }
    return persistent_;
}

Scene* World::FindScene(int id) const {
    for (const auto& s : scenes_)
        if (s->id() == id) return s.get();
    return nullptr;
}

// Among loaded scenes that share a name, the one created first wins. The persistent scene is not
// found by name, though FindScene() returns it by id.
Scene* World::FindSceneByName(const std::string& name) const {
    for (const auto& s : scenes_)
        if (s->isLoaded() && s.get() != persistent_ && s->name() == name) return s.get();
    return nullptr;
}

bool World::SceneIsListed(const Scene* s) const {
    return s->isLoaded() && s != persistent_;
}

std::vector<Scene*> World::loadedScenes() const {
    std::vector<Scene*> out;
    for (const auto& s : scenes_)
        if (s->isLoaded() && s.get() != persistent_) out.push_back(s.get());
    if (persistent_) out.push_back(persistent_);
    return out;
}

void World::ActivateScene(Scene* scene) {
    ++scenesActivated_;
    // Set before the callbacks, so an Awake in this scene can already find it among the loaded
    // ones.
    scene->loaded_ = true;
    HierarchyPass::Invalidate();
    std::vector<Ref<SceneObject>> roots;
    for (const auto& r : scene->roots()) roots.emplace_back(r.get());
    for (auto& r : roots)
        if (r && r->activeSelf()) OnActivated(r.Get());
}

void World::UnloadScene(Scene* scene) {
    if (!scene || scene == persistent_) return;
    std::vector<Ref<SceneObject>> roots;
    for (const auto& r : scene->roots()) roots.emplace_back(r.get());
    // The scene still counts as loaded here, so OnDestroy callbacks can look it up.
    for (auto& r : roots)
        if (r) DestroyTree(r.Get());
    scene->loaded_ = false;
    HierarchyPass::Invalidate();
    auto it = std::find_if(scenes_.begin(), scenes_.end(),
                           [scene](const auto& p) { return p.get() == scene; });
    // Holds the scene until the function returns, so it is deleted only after scenes_ and active_
    // no longer refer to it.
    std::unique_ptr<Scene> mine;
    if (it != scenes_.end()) {
        mine = std::move(*it);
        scenes_.erase(it);
    }
    if (active_ == scene) {
        active_ = nullptr;
        // Falls back to the earliest created scene still loaded: with A and B loaded, unloading A
        // makes B active, and unloading B then leaves none.
        for (const auto& s : scenes_)
            if (s->isLoaded() && s.get() != persistent_) {
                active_ = s.get();
                break;
            }
    }
}

void World::MoveToPersistent(SceneObject* object) {
    SceneObject* root = object->root();
    if (root != object)
        LogWarning("DontDestroyOnLoad(): '" + object->name() +
                   "' is not a root object; its root '" + root->name() + "' is kept instead");
    // Calling persistentScene() also creates that scene on first use, which is why persistent_ can
    // be dereferenced below.
    if (root->isPrototype() || root->scene() == persistentScene()) return;
    auto mine = root->DetachFromOwner();
    if (mine) persistent_->AddRoot(std::move(mine));
}

// These free functions act on the current world and do nothing when there is none.
void Destroy(Object* object) {
    if (World* w = World::Current()) w->Destroy(object);
}

void DestroyImmediate(Object* object) {
    if (World* w = World::Current()) w->DestroyImmediate(object);
}

void DontDestroyOnLoad(SceneObject* object) {
    if (World* w = World::Current(); w && object) w->MoveToPersistent(object);
}

}  // namespace engine

/*
 * Keeps the root objects a scene owns and resolves scene handles. A handle holds just an id and
 * looks it up in the current world at each call, so it may outlive its scene and then answers
 * false, an empty name or an empty list.
 */
#include "engine/core/scene.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace engine {

Scene::Scene(int id, std::string name) : id_(id), name_(std::move(name)) {}
Scene::~Scene() = default;

void Scene::AddRoot(std::unique_ptr<SceneObject> object) {
    object->scene_ = this;
    object->parent_ = nullptr;
    roots_.push_back(std::move(object));
    // Whether an object is active depends on its scene, so answers kept before the move no longer
    // hold.
    HierarchyPass::Invalidate();
}

// Hands ownership to the caller; null, with the list unchanged, when the object is not a root
// here.
std::unique_ptr<SceneObject> Scene::TakeRoot(SceneObject* object) {
    auto it = std::find_if(roots_.begin(), roots_.end(),
                           [object](const auto& p) { return p.get() == object; });
    if (it == roots_.end()) return nullptr;
    auto mine = std::move(*it);
    roots_.erase(it);
    mine->scene_ = nullptr;
    return mine;
}

bool SceneHandle::IsValid() const {
    World* w = World::Current();
    // An unloaded scene leaves the world at once; one held back is in it, not yet loaded.
    return w && id_ != 0 && w->FindScene(id_) != nullptr;
}

bool SceneHandle::isLoaded() const {
    World* w = World::Current();
    Scene* s = w ? w->FindScene(id_) : nullptr;
    return s && s->isLoaded();
}

std::string SceneHandle::name() const {
    World* w = World::Current();
    Scene* s = w ? w->FindScene(id_) : nullptr;
    return s ? s->name() : std::string();
}

std::vector<SceneObject*> SceneHandle::GetRootGameObjects() const {
    std::vector<SceneObject*> out;
    World* w = World::Current();
    if (Scene* s = w ? w->FindScene(id_) : nullptr)
        for (const auto& r : s->roots()) out.push_back(r.get());
    return out;
}

int SceneHandle::rootCount() const {
    return static_cast<int>(GetRootGameObjects().size());
}

}  // namespace engine

// Instantiate: a deep copy of an object tree; references inside the tree point into the
// copy, references outside it are kept. The copy wakes if it is active.
#pragma once

#include "engine/core/math.h"
#include "engine/core/scene_object.h"

namespace engine {

/// Copies `original` (a live object or a template prototype) to the root of the active
/// scene, or under `parent` keeping its local pose.
SceneObject* Instantiate(const SceneObject* original, SceneObject* parent = nullptr);
SceneObject* Instantiate(const SceneObject* original, Vector3 position, Quaternion rotation);

/// Copies the object of a component and returns the copy's matching component.
template <class T>
T* Instantiate(const T* component, SceneObject* parent = nullptr) {
    if (!component || !component->sceneObject()) return nullptr;
    const SceneObject* src = component->sceneObject();
    int index = 0;
    for (const auto& c : src->components()) {
        if (c.get() == component) break;
        ++index;
    }
    SceneObject* copy = Instantiate(src, parent);
    if (!copy || index >= static_cast<int>(copy->components().size())) return nullptr;
    return dynamic_cast<T*>(copy->components()[index].get());
}

}  // namespace engine

// Lookups over every loaded scene (the persistent scene included) and, on request, the
// prototypes of loaded templates.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace engine {

/// Visits every object of every loaded scene in scene order, depth first; with
/// `includePrototypes`, then the trees of loaded templates.
void ForEachObject(const std::function<void(SceneObject*)>& visit, bool includeInactive,
                   bool includePrototypes);

/// Every object, active or inactive, prototypes of loaded templates included.
std::vector<SceneObject*> AllObjects(bool includePrototypes = true);

/// Components of kind T on objects of the loaded scenes; active ones unless asked.
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    ForEachObject(
        [&](SceneObject* o) {
            for (auto* c : o->GetComponents<T>()) out.push_back(c);
        },
        includeInactive, false);
    return out;
}

template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    auto all = FindObjectsOfType<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
}

/// Components of kind T anywhere: active or inactive, prototypes included.
template <class T>
std::vector<T*> FindObjectsOfTypeAll() {
    std::vector<T*> out;
    ForEachObject(
        [&](SceneObject* o) {
            for (auto* c : o->GetComponents<T>()) out.push_back(c);
        },
        true, true);
    return out;
}

}  // namespace engine

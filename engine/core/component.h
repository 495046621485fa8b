// A component is attached to exactly one scene object, which owns it.
#pragma once

#include <string>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class SceneObject;
class Transform;

class Component : public Object {
public:
    Component() = default;
    Component& operator=(const Component&) = delete;
    ~Component() override = default;

    /// The object this component is attached to.
    SceneObject* sceneObject() const { return owner_; }
    Transform* transform() const;
    /// The owning object's name.
    const std::string& objectName() const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    template <class T>
    std::vector<T*> GetComponents() const;

    /// Registered kind name (falls back to the C++ type name).
    std::string typeName() const;

private:
    friend class SceneObject;
    SceneObject* owner_ = nullptr;

protected:
    /// Only transforms are copied (a cloned object's own); other components are never: a copy
    /// is a fresh component with its registered fields copied (Instantiate), so it never
    /// shares caches, channels or handles with its original.
    Component(const Component& other) : Object(other) {}
};

}  // namespace engine

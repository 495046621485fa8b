// A scene object: a named node of the scene tree with an active flag, a transform, ordered
// children and components. It is owned by its parent, or by its scene when it is a root,
// or by a template when it is a prototype.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/hierarchy_pass.h"
#include "engine/core/object.h"

namespace engine {

class Scene;
class Transform;

/// Hide flags, as bits.
namespace HideFlags {
inline constexpr int None = 0;
inline constexpr int HideInHierarchy = 1;
inline constexpr int HideInInspector = 2;
inline constexpr int DontSaveInEditor = 4;
inline constexpr int NotEditable = 8;
inline constexpr int DontSaveInBuild = 16;
inline constexpr int DontUnloadUnusedAsset = 32;
inline constexpr int DontSave = 52;
inline constexpr int HideAndDontSave = 61;
}  // namespace HideFlags

class SceneObject : public Object {
public:
    /// Makes an object at the root of the active scene (or under `parent`), active, with a
    /// plain transform.
    static SceneObject* Create(std::string name = "New Object", SceneObject* parent = nullptr);
    ~SceneObject() override;

    bool activeSelf() const { return active_; }
    /// Active itself and every ancestor active; prototypes are never active in the hierarchy.
    bool activeInHierarchy() const;
    /// Changes the own flag; objects becoming active wake, objects going inactive stop.
    void SetActive(bool value);

    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    int hideFlags() const { return hideFlags_; }
    void SetHideFlags(int flags) { hideFlags_ = flags; }

    Transform* transform() const { return transform_; }
    SceneObject* parent() const { return parent_; }
    const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }
    size_t childCount() const { return children_.size(); }
    SceneObject* GetChild(size_t i) const {
        return i < children_.size() ? children_[i].get() : nullptr;
    }
    /// The scene this object's root belongs to (null for prototypes).
    Scene* scene() const;
    bool isPrototype() const;
    SceneObject* root();

    /// Moves under `newParent` (null: root of this object's scene). Keeps the world pose
    /// when `worldPositionStays`.
    void SetParent(SceneObject* newParent, bool worldPositionStays = true);
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        AttachComponent(std::move(c));
        return raw;
    }
    /// Attaches an existing component (used by loaders and clones).
    Component* AttachComponent(std::unique_ptr<Component> component);
    /// Appends a detached object as the last child (used by loaders and clones).
    void AttachChild(std::unique_ptr<SceneObject> child);
    /// Replaces the plain transform with a derived one (a rect transform); keeps the pose.
    void ReplaceTransform(std::unique_ptr<Transform> transform);

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    /// First T on this object or its descendants, depth first; inactive ones only on request.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy() && !isPrototype()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (const auto& ch : children_) {
            if (!includeInactive && !ch->activeSelf()) continue;
            if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    /// GetComponentsInChildren into `out` (cleared first), keeping its storage.
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
        out.clear();
        CollectInChildren<T>(out, includeInactive);
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->parent_)
            if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }

    /// The descendant (inactive ones included) of the given name that carries a T; depth first.
    template <class T>
    T* FindChildComponent(std::string_view childName) const {
        for (const auto& ch : children_) {
            if (ch->name() == childName)
                if (auto* t = ch->GetComponent<T>()) return t;
            if (auto* t = ch->FindChildComponent<T>(childName)) return t;
        }
        return nullptr;
    }
    /// The direct child of that name, or a path "A/B/C" of names below this object.
    SceneObject* FindChild(std::string_view path) const;

    /// The active object of that name in any loaded scene, or the object at a path of names
    /// from a root ("Canvas/Panel/Button").
    static SceneObject* Find(std::string_view nameOrPath);

private:
    friend class World;
    friend class Scene;
    friend class SceneCloner;
    friend class ObjectLoader;
    explicit SceneObject(std::string name);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy() && !isPrototype()) return;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (const auto& ch : children_) {
            if (!includeInactive && !ch->activeSelf()) continue;
            ch->CollectInChildren<T>(out, includeInactive);
        }
    }
    std::unique_ptr<SceneObject> DetachFromOwner();
    void ExpireTree();
    // Objects made or unparented while no world runs are held here, so that the pointers
    // handed out stay good, but belong to no run: the next world starts without them (a
    // lazily made instance found alive would carry one run's state into the next).
    static std::vector<std::unique_ptr<SceneObject>>& Discarded();
    static void ReleaseDiscarded();

    bool active_ = true;
    int layer_ = 0;
    std::string tag_ = "Untagged";
    int hideFlags_ = 0;
    bool prototype_ = false;  // set on template roots
    Scene* scene_ = nullptr;  // set on roots
    SceneObject* parent_ = nullptr;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<std::unique_ptr<SceneObject>> children_;
    PassCache<bool> activeInHierarchy_;
};

template <class T>
T* Component::GetComponent() const {
    return owner_ ? owner_->GetComponent<T>() : nullptr;
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return owner_ ? owner_->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <class T>
T* Component::GetComponentInParent() const {
    return owner_ ? owner_->GetComponentInParent<T>() : nullptr;
}
template <class T>
std::vector<T*> Component::GetComponents() const {
    return owner_ ? owner_->GetComponents<T>() : std::vector<T*>{};
}

}  // namespace engine

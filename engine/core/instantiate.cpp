/*
 * Deep-copies an object tree and hands the copy to the running world. The whole tree is checked
 * first, so one uncopyable component refuses the copy before anything is built. The cloner then
 * builds the new tree, copies the fields, and lets go of it; only after that is the copy attached
 * and activated. The table filled while cloning drives the remapping, so CopyFields must follow
 * the Clone call for the root. Failures are logged and give null.
 */
#include "engine/core/instantiate.h"

#include <optional>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/object_loader.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"

namespace engine {

// Copies a tree in two passes: first the objects with default-made components (so that every
// original has its copy in the table), then every component's registered fields, references
// into the tree remapped. The C++ copy constructors are never used: a copy must not share
// caches, channels or handles with its original.
class SceneCloner {
public:
    /// Why the tree under `src` cannot be copied (naming the object and the kind), or nothing.
    static std::optional<std::string> Problem(const SceneObject& src) {
        for (const auto& c : src.components()) {
            const Component& original = *c;
            // Transforms are copied by CloneTransform, not through the registry, so they need no
            // registered kind.
            if (dynamic_cast<const Transform*>(&original)) continue;
            const TypeInfo* info = TypeRegistry::Get().Find(std::type_index(typeid(original)));
            if (!info)
                return "the " + TypeRegistry::CppName(typeid(original)) + " of '" + src.name() +
                       "' is not a registered kind";
            if (std::string why = TypeRegistry::Get().CopyProblem(*info); !why.empty())
                return "the " + info->name + " of '" + src.name() + "' cannot be copied: " + why;
        }
        for (const auto& ch : src.children())
            if (auto why = Problem(*ch)) return why;
        return std::nullopt;
    }

    // Returns a detached tree owned by the caller. Run Problem on the tree first: the registry
    // lookup below is dereferenced unchecked.
    std::unique_ptr<SceneObject> Clone(const SceneObject& src) {
        auto copy = std::unique_ptr<SceneObject>(new SceneObject(src.name()));
        copy->active_ = src.active_;
        copy->layer_ = src.layer_;
        copy->tag_ = src.tag_;
        copy->hideFlags_ = src.hideFlags_;
        table.map[&src] = copy.get();
        // Components are made in the original's order, because the component overload of
        // Instantiate finds the matching one by its index.
        for (const auto& c : src.components()) {
            const Component& original = *c;
            std::unique_ptr<Component> cc;
            auto* t = dynamic_cast<const Transform*>(&original);
            if (t)
                cc = t->CloneTransform();
            else
                cc = TypeRegistry::Get().Find(std::type_index(typeid(original)))->create();
            cc->SetName(original.name());
            table.map[&original] = cc.get();
            // Only components made by the registry wait for the field pass.
            if (!t) copied.emplace_back(&original, cc.get());
            copy->AttachComponent(std::move(cc));
        }
        for (const auto& ch : src.children()) copy->AttachChild(Clone(*ch));
        return copy;
    }

    // Runs once the table holds the entire tree, so a field of the first object can refer to a
    // component of the last child.
    void CopyFields() {
        for (auto [from, to] : copied) {
            TypeRegistry::Get().CopyFields(*from, *to, table);
            auto* fb = dynamic_cast<const Behaviour*>(from);
            if (auto* tb = dynamic_cast<Behaviour*>(to); tb && fb) tb->SetEnabled(fb->enabled());
        }
    }

private:
    // Maps each original object and component to its copy. The pointers own nothing.
    RemapTable table;
    std::vector<std::pair<const Component*, Component*>> copied;
};

SceneObject* Instantiate(const SceneObject* original, SceneObject* parent) {
    if (!original) {
        LogError("Instantiate(): the original is null");
        return nullptr;
    }
    World* w = World::Current();
    if (!w) {
        LogError("Instantiate(): no world is running");
        return nullptr;
    }
    if (auto why = SceneCloner::Problem(*original)) {
        LogError("Instantiate(): '" + original->name() + "' is not copied: " + *why);
        return nullptr;
    }
    SceneCloner cloner;
    auto copy = cloner.Clone(*original);
    cloner.CopyFields();
    // Kept because both attach calls below take ownership and leave `copy` empty.
    SceneObject* raw = copy.get();
    if (parent) {
        parent->AttachChild(std::move(copy));
    } else {
        Scene* s = w->activeScene();
        if (!s) {
            s = w->CreateScene("Untitled");
            w->ActivateScene(s);
            w->SetActiveScene(s);
        }
        s->AddRoot(std::move(copy));
    }
    raw->transform()->OnParentChanged();
    // Comes last, when fields, references and the parent are in place. An active copy under an
    // inactive parent is not activated here.
    if (raw->activeInHierarchy()) w->OnActivated(raw);
    return raw;
}

// The pose is applied after the inner call, so an active copy has already been activated when it
// moves.
SceneObject* Instantiate(const SceneObject* original, Vector3 position, Quaternion rotation) {
    SceneObject* o = Instantiate(original, nullptr);
    if (o) {
        o->transform()->SetPosition(position);
        o->transform()->SetRotation(rotation);
    }
    return o;
}

}  // namespace engine

#include "engine/core/instantiate.h"

#include "engine/core/log.h"
#include "engine/core/object_loader.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"

namespace engine {

class SceneCloner {
public:
    std::unique_ptr<SceneObject> Clone(const SceneObject& src) {
        auto copy = std::unique_ptr<SceneObject>(new SceneObject(src.name()));
        copy->active_ = src.active_;
        copy->layer_ = src.layer_;
        copy->tag_ = src.tag_;
        copy->hideFlags_ = src.hideFlags_;
        table.map[&src] = copy.get();
        for (const auto& c : src.components()) {
            std::unique_ptr<Component> cc;
            const Component& original = *c;
            if (auto* t = dynamic_cast<const Transform*>(&original)) {
                cc = t->CloneTransform();
            } else if (const TypeInfo* info =
                           TypeRegistry::Get().Find(std::type_index(typeid(original)));
                       info && info->clone) {
                cc = info->clone(original);
            } else {
                LogError("Instantiate(): the " + c->typeName() + " of '" + src.name() +
                         "' cannot be copied and is left out");
                continue;
            }
            table.map[c.get()] = cc.get();
            copied.push_back(cc.get());
            copy->AttachComponent(std::move(cc));
        }
        for (const auto& ch : src.children()) copy->AttachChild(Clone(*ch));
        return copy;
    }
    void Remap() {
        for (Component* c : copied) TypeRegistry::Get().RemapComponent(*c, table);
    }
    RemapTable table;
    std::vector<Component*> copied;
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
    SceneCloner cloner;
    auto copy = cloner.Clone(*original);
    cloner.Remap();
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
    if (raw->activeInHierarchy()) w->OnActivated(raw);
    return raw;
}

SceneObject* Instantiate(const SceneObject* original, Vector3 position, Quaternion rotation) {
    SceneObject* o = Instantiate(original, nullptr);
    if (o) {
        o->transform()->SetPosition(position);
        o->transform()->SetRotation(rotation);
    }
    return o;
}

}  // namespace engine

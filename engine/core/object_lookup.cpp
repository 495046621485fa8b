/*
 * Visits parents before their children, scene by scene, then the prototypes if asked. Roots and
 * children are first copied into Refs, so any that the visitor destroys before their turn are
 * skipped.
 */
#include "engine/core/object_lookup.h"

namespace engine {
namespace {
void Walk(SceneObject* o, const std::function<void(SceneObject*)>& visit, bool includeInactive) {
    // Returning here skips the whole subtree, even children that are active themselves.
    if (!includeInactive && !o->activeSelf()) return;
    visit(o);
    // The visitor may change the children: walk a snapshot of refs.
    std::vector<Ref<SceneObject>> kids;
    for (const auto& c : o->children()) kids.emplace_back(c.get());
    for (auto& k : kids)
        if (k) Walk(k.Get(), visit, includeInactive);
}
}  // namespace

void ForEachObject(const std::function<void(SceneObject*)>& visit, bool includeInactive,
                   bool includePrototypes) {
    World* w = World::Current();
    // Without a current world nothing is visited, prototypes included.
    if (!w) return;
    for (Scene* s : w->loadedScenes()) {
        std::vector<Ref<SceneObject>> roots;
        for (const auto& r : s->roots()) roots.emplace_back(r.get());
        for (auto& r : roots)
            if (r) Walk(r.Get(), visit, includeInactive);
    }
    if (includePrototypes)
        for (SceneObject* p : Resources::Prototypes()) Walk(p, visit, true);
}

std::vector<SceneObject*> AllObjects(bool includePrototypes) {
    std::vector<SceneObject*> out;
    ForEachObject([&](SceneObject* o) { out.push_back(o); }, true, includePrototypes);
    return out;
}

}  // namespace engine

/*
 * Builds, moves and searches the tree of scene objects. An object is owned by its parent's child
 * list, by a scene's root list or by the discarded list, while its parent and scene pointers
 * merely refer back. Only roots carry a scene pointer, so other objects find their scene by
 * walking up. Whether an object is active in the hierarchy is worked out from its ancestors and
 * kept for a pass, so changes to the tree must invalidate the kept answers. SetActive and
 * SetParent compare that answer before and after and tell the world only when it has flipped.
 */
#include "engine/core/scene_object.h"

#include <algorithm>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"

namespace engine {

SceneObject::SceneObject(std::string name) : Object(std::move(name)) {}

SceneObject::~SceneObject() {
    HierarchyPass::Invalidate();
    // Children first, then components, so that no component outlives its object's children.
    children_.clear();
    components_.clear();
}

SceneObject* SceneObject::Create(std::string name, SceneObject* parent) {
    auto obj = std::unique_ptr<SceneObject>(new SceneObject(std::move(name)));
    // Attached before anything else, so the Transform is the first component and transform_ is set
    // before the object joins the tree.
    obj->AttachComponent(std::make_unique<Transform>());
    SceneObject* raw = obj.get();
    HierarchyPass::Invalidate();
    if (parent) {
        obj->parent_ = parent;
        parent->children_.push_back(std::move(obj));
        return raw;
    }
    World* w = World::Current();
    if (!w) {
        LogError("SceneObject::Create(): no world is running; '" + raw->name() + "' is discarded");
        // The caller still gets a usable pointer: the object lives in the discarded list until
        // ReleaseDiscarded.
        Discarded().push_back(std::move(obj));
        return raw;
    }
    Scene* s = w->activeScene();
    // A world without an active scene gets an "Untitled" one, made live and active, so the new
    // root has an owner.
    if (!s) {
        s = w->CreateScene("Untitled");
        w->ActivateScene(s);
        w->SetActiveScene(s);
    }
    s->AddRoot(std::move(obj));
    return raw;
}

bool SceneObject::activeInHierarchy() const {
    // Within a pass the walk up stops at the first ancestor whose answer is kept: a walk down
    // the tree asks each object once.
    return activeInHierarchy_.Get([this] {
        for (const SceneObject* o = this; o; o = o->parent_) {
            if (o != this)
                if (const bool* known = o->activeInHierarchy_.Find()) return *known;
            // One inactive object or prototype on the way up makes everything below it inactive.
            if (!o->active_ || o->prototype_) return false;
            // The root decides last: with no scene, or with one not yet live, the answer is false.
            if (!o->parent_) return o->scene_ != nullptr && o->scene_->isLoaded();
        }
        return false;
    });
}

void SceneObject::SetActive(bool value) {
    if (active_ == value) return;
    // Must be read before the flag changes, and the kept answers dropped in between, or the second
    // read could return the old one. Switching on a child of an inactive parent gives false both
    // times, so the world is not told.
    const bool was = activeInHierarchy();
    active_ = value;
    HierarchyPass::Invalidate();
    const bool now = activeInHierarchy();
    World* w = World::Current();
    if (!w || was == now) return;
    if (now)
        w->OnActivated(this);
    else
        w->OnDeactivated(this);
}

Scene* SceneObject::scene() const {
    const SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return o->scene_;
}

bool SceneObject::isPrototype() const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (o->prototype_) return true;
    return false;
}

SceneObject* SceneObject::root() {
    SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

// Takes the object out of its parent's list or its scene's roots and hands ownership to the
// caller, who must place it again or it is destroyed. Null when no owner is found, as for a
// discarded object.
std::unique_ptr<SceneObject> SceneObject::DetachFromOwner() {
    HierarchyPass::Invalidate();
    if (parent_) {
        auto& sib = parent_->children_;
        auto it =
            std::find_if(sib.begin(), sib.end(), [this](const auto& p) { return p.get() == this; });
        if (it == sib.end()) return nullptr;
        std::unique_ptr<SceneObject> mine = std::move(*it);
        sib.erase(it);
        parent_ = nullptr;
        return mine;
    }
    if (scene_) {
        Scene* s = scene_;
        auto mine = s->TakeRoot(this);
        scene_ = nullptr;
        return mine;
    }
    return nullptr;
}

void SceneObject::SetParent(SceneObject* newParent, bool worldPositionStays) {
    // Nothing to do when the parent stays the same. For a null parent that holds only if the
    // object is already a root in a scene.
    if (newParent == parent_ && (newParent || scene_)) return;
    // The walk starts at the new parent itself, so making an object its own child is refused too.
    // A cycle would leave the walks up the tree without an end.
    for (SceneObject* p = newParent; p; p = p->parent_) {
        if (p == this) {
            LogError("SceneObject::SetParent(): '" + name() +
                     "' cannot become a child of its own descendant");
            return;
        }
    }
    if (prototype_) {
        LogError("SceneObject::SetParent(): '" + name() +
                 "' is a template prototype and cannot be moved");
        return;
    }
    // World position, rotation and scale, the active answer and the scene are all read before the
    // detach, because they depend on the ancestors the object is about to lose.
    const Vector3 wp = transform_->position();
    const Quaternion wr = transform_->rotation();
    const Vector3 ws = transform_->lossyScale();
    const bool was = activeInHierarchy();
    Scene* oldScene = scene();
    auto mine = DetachFromOwner();
    if (!mine) {
        LogError("SceneObject::SetParent(): '" + name() + "' has no owner to move from");
        return;
    }
    if (newParent) {
        parent_ = newParent;
        newParent->children_.push_back(std::move(mine));
    } else {
        World* w = World::Current();
        // An object moved to the top level stays in the scene it came from; the active scene, then
        // a new one, serve when it had none.
        Scene* target = oldScene ? oldScene : (w ? w->activeScene() : nullptr);
        if (!target && w) target = w->CreateScene("Untitled");
        if (!target) {
            Discarded().push_back(std::move(mine));
            return;
        }
        target->AddRoot(std::move(mine));
    }
    if (worldPositionStays) {
        transform_->SetPosition(wp);
        transform_->SetRotation(wr);
        const Transform* pt = transform_->parent();
        // Local scale is the old world scale divided by the new parent's, axis by axis: 6 under a
        // parent of 2 becomes 3. Where the parent's scale is 0 the world value is kept, which
        // avoids dividing by zero.
        Vector3 ps = pt ? pt->lossyScale() : Vector3::one();
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        transform_->SetLocalScale({div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)});
    }
    transform_->OnParentChanged();
    // Answers asked for since the detach may have been kept while the object was between owners,
    // so they are dropped before the final comparison.
    HierarchyPass::Invalidate();
    const bool now = activeInHierarchy();
    if (World* w = World::Current(); w && was != now) {
        if (now)
            w->OnActivated(this);
        else
            w->OnDeactivated(this);
    }
}

// Gives the position among the parent's children or the scene's roots; an object with no owner
// reports 0.
int SceneObject::GetSiblingIndex() const {
    const auto* list = parent_ ? &parent_->children_ : (scene_ ? &scene_->roots() : nullptr);
    if (!list) return 0;
    for (size_t i = 0; i < list->size(); ++i)
        if ((*list)[i].get() == this) return static_cast<int>(i);
    return 0;
}

void SceneObject::SetSiblingIndex(int index) {
    std::vector<std::unique_ptr<SceneObject>>* list = nullptr;
    if (parent_)
        list = &parent_->children_;
    else if (scene_)
        list = const_cast<std::vector<std::unique_ptr<SceneObject>>*>(&scene_->roots());
    if (!list) return;
    const int from = GetSiblingIndex();
    auto mine = std::move((*list)[from]);
    list->erase(list->begin() + from);
    // Clamped after the removal, so the index counts the list without this object: in A, B, C,
    // moving A to 2 gives B, C, A. A negative index puts it first, and one too large puts it last.
    const int to = std::clamp(index, 0, static_cast<int>(list->size()));
    list->insert(list->begin() + to, std::move(mine));
}

Component* SceneObject::AttachComponent(std::unique_ptr<Component> component) {
    if (!component) return nullptr;
    Component* raw = component.get();
    raw->owner_ = this;
    HierarchyPass::Invalidate();
    // The first Transform goes to the front and becomes transform_; a further one is appended like
    // any other component. ReplaceTransform looks for the current one at the front.
    if (auto* t = dynamic_cast<Transform*>(raw); t && !transform_) {
        transform_ = t;
        components_.insert(components_.begin(), std::move(component));
    } else {
        components_.push_back(std::move(component));
    }
    if (World* w = World::Current()) w->OnComponentAttached(raw);
    return raw;
}

// Takes over a child that must not be null and has no other owner. Unlike SetParent, it leaves the
// local transform as it is, does not look for cycles and tells the world of no activation.
void SceneObject::AttachChild(std::unique_ptr<SceneObject> child) {
    child->parent_ = this;
    child->scene_ = nullptr;
    HierarchyPass::Invalidate();
    children_.push_back(std::move(child));
}

void SceneObject::ReplaceTransform(std::unique_ptr<Transform> t) {
    if (!t) return;
    if (transform_) {
        // The local values are copied while the old Transform still exists; putting the new one in
        // its slot below destroys it. Pointers to the old Transform are invalid afterwards.
        t->SetLocalPosition(transform_->localPosition());
        t->SetLocalRotation(transform_->localRotation());
        t->SetLocalScale(transform_->localScale());
    }
    t->owner_ = this;
    transform_ = t.get();
    if (!components_.empty() && dynamic_cast<Transform*>(components_[0].get()))
        components_[0] = std::move(t);
    else
        components_.insert(components_.begin(), std::move(t));
}

// Matches one path part per level among direct children, inactive ones included. The first child
// with a matching name is followed with no way back, so for "a/b" a second child "a" is not
// searched. An empty path gives the object itself.
SceneObject* SceneObject::FindChild(std::string_view path) const {
    const SceneObject* cur = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const SceneObject* next = nullptr;
        for (const auto& c : cur->children_)
            if (c->name() == part) {
                next = c.get();
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<SceneObject*>(cur);
}

namespace {
SceneObject* FindActiveByName(SceneObject* o, std::string_view name) {
    // An inactive object hides its whole subtree from the search. Otherwise the object is tried
    // before its children, depth first.
    if (!o->activeSelf()) return nullptr;
    if (o->name() == name) return o;
    for (const auto& c : o->children())
        if (auto* f = FindActiveByName(c.get(), name)) return f;
    return nullptr;
}
}  // namespace

// A plain name is looked for at any depth in the loaded scenes. With a slash, the first part must
// name a root: "Menu/Title" finds a direct child Title of a root Menu.
SceneObject* SceneObject::Find(std::string_view nameOrPath) {
    World* w = World::Current();
    if (!w) return nullptr;
    const size_t slash = nameOrPath.find('/');
    for (Scene* s : w->loadedScenes()) {
        for (const auto& r : s->roots()) {
            if (slash == std::string_view::npos) {
                if (auto* f = FindActiveByName(r.get(), nameOrPath)) return f;
            } else if (r->name() == nameOrPath.substr(0, slash)) {
                SceneObject* f = r->FindChild(nameOrPath.substr(slash + 1));
                // FindChild ignores the active state, so it is checked here; an inactive match
                // lets the search go on to later roots.
                if (f && f->activeInHierarchy()) return f;
            }
        }
    }
    return nullptr;
}

std::vector<std::unique_ptr<SceneObject>>& SceneObject::Discarded() {
    static std::vector<std::unique_ptr<SceneObject>> discarded;
    return discarded;
}

void SceneObject::ReleaseDiscarded() {
    std::vector<std::unique_ptr<SceneObject>> released;
    // Swapped out first, so an object discarded during the release goes into the emptied list and
    // waits for the next call. All the trees are expired before the first is destroyed, which
    // happens when `released` goes out of scope.
    released.swap(Discarded());
    for (auto& object : released) object->ExpireTree();
}

// Goes through children, then components, then the object itself, the same order in which the
// destructor takes them down.
void SceneObject::ExpireTree() {
    for (auto& c : children_) c->ExpireTree();
    for (auto& c : components_) c->ExpireLifetime();
    ExpireLifetime();
}

}  // namespace engine

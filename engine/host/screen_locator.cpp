/*
 * Resolves a scripted click in stages, object, then UI rectangle, then centre, and the first stage
 * that fails gives the reason and ends the lookup.
 */
#include "engine/host/screen_locator.h"

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/platform/screen.h"
#include "engine/ui/ui_screen_locator.h"

namespace engine {
namespace {

/// The object at a path of names from a root of any loaded scene, inactive ones included.
SceneObject* FindByPath(const std::string& path) {
    World* w = World::Current();
    if (!w) return nullptr;
    const size_t slash = path.find('/');
    const std::string first = path.substr(0, slash);
    for (Scene* s : w->loadedScenes())
        for (const auto& r : s->roots()) {
            if (r->name() != first) continue;
            if (slash == std::string::npos) return r.get();
            // For "Canvas/Panel/Start" the root must be "Canvas" and FindChild gets "Panel/Start".
            // A miss here does not end the search, since another root of the same name, in this
            // scene or a later one, may hold the rest.
            if (SceneObject* f = r->FindChild(path.substr(slash + 1))) return f;
        }
    return nullptr;
}

}  // namespace

std::optional<Rect> ScreenLocator::RectOf(SceneObject* object) {
    if (!object) return std::nullopt;
    return UiScreenRectOf(object);
}

std::optional<Vector2> ScreenLocator::ClickPoint(const std::string& target, std::string& why) {
    SceneObject* o =
        target.find('/') == std::string::npos ? SceneObject::Find(target) : FindByPath(target);
    if (!o)
        why = "no active object '" + target + "'";
    else if (!o->activeInHierarchy())
        why = "'" + target + "' is not active";
    if (!o || !o->activeInHierarchy()) return std::nullopt;
    auto r = RectOf(o);
    if (!r) {
        why = "'" + target + "' has no rectangle on screen";
        return std::nullopt;
    }
    const Vector2 c = r->center();
    // Only the centre counts, so a partly visible object can be refused. The far edges are
    // exclusive: at width 800, x = 799.5 passes and 800 fails.
    if (c.x < 0 || c.y < 0 || c.x >= Screen::width() || c.y >= Screen::height()) {
        why = "'" + target + "' is off screen";
        return std::nullopt;
    }
    return c;
}

}  // namespace engine

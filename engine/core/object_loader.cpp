/*
 * Turns JSON into detached object trees in two passes. BuildObject recursively creates the objects
 * with their transforms and components, records ids and queues every component; ReadFields then
 * fills the queued components' fields, when all ids are known, so a field may refer to an object
 * that appears later in the data. A FileContext carries the ids and the queue between the passes
 * and answers lookups by the field readers. Failures travel up as a filled optional holding the
 * error text, and Build hands over trees only when both passes succeed.
 */
#include "engine/core/object_loader.h"

#include <unordered_map>

#include "engine/core/behaviour.h"
#include "engine/core/json_document.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/transform.h"

namespace engine {
namespace {

// A component whose fields still have to be read. Nothing here is owned: the component belongs to
// its object, and data points into the JSON given to Build, which must therefore stay alive and
// unchanged until ReadFields has run.
struct Pending {
    Component* component;
    const TypeInfo* info;
    const Json* data;
    std::string path;
};

// Lives for one Build call, so ids are shared by all roots of that call and cannot clash with
// those of another.
class FileContext : public LoadContext {
public:
    // An unknown id gives null, not an error; the field reader that asked has to deal with it.
    SceneObject* FindObject(const std::string& id) const override {
        auto it = ids.find(id);
        return it == ids.end() ? nullptr : it->second;
    }
    std::shared_ptr<Object> LoadAsset(std::type_index kind, const std::string& path,
                                      std::string& error) override {
        return Resources::LoadAny(kind, path, &error);
    }
    std::unordered_map<std::string, SceneObject*> ids;
    std::vector<Pending> pending;
};

// An empty path means the root and is written as "/", giving for instance "a.json: /: expected an
// object".
std::string Where(const std::string& file, const std::string& path, const std::string& message) {
    // Paths and messages quote the file's keys and names: keep them to one line.
    return OneLine(file + ": " + (path.empty() ? "/" : path) + ": " + message);
}

// An empty result means success, and keys left out keep their current values. Keys are applied as
// they are met, so a fault can leave the transform half set; BuildObject then drops the whole
// object.
FieldResult ReadTransform(Transform& t, const Json& block) {
    if (!block.is_object()) return Fault("expected an object with position, rotation and scale");
    for (auto it = block.begin(); it != block.end(); ++it) {
        const std::string& k = it.key();
        const Json& v = it.value();
        float f[4] = {0, 0, 0, 0};
        if (k == "position" || k == "scale") {
            if (auto e = detail::ReadFloats(v, f, 2, 3)) {
                // Each level puts its own key in front of the path from below, so a fault at "/1"
                // inside position reaches the caller as "/position/1".
                e->path = "/" + k + e->path;
                return e;
            }
            // With two numbers z is filled in: 0 for a position but 1 for a scale, as 0 would
            // flatten the object. A scale of [2, 3] becomes (2, 3, 1).
            if (k == "position")
                t.SetLocalPosition({f[0], f[1], v.size() > 2 ? f[2] : 0.0f});
            else
                t.SetLocalScale({f[0], f[1], v.size() > 2 ? f[2] : 1.0f});
        } else if (k == "rotation") {
            if (auto e = detail::ReadFloats(v, f, 3, 4)) {
                e->path = "/rotation" + e->path;
                return e;
            }
            // Three numbers are Euler angles in degrees, four are the quaternion x, y, z, w taken
            // as given, without normalising. [0, 90, 0] is a quarter turn about y, [0, 0, 0, 1] no
            // turn.
            t.SetLocalRotation(v.size() == 3 ? Quaternion::Euler(f[0], f[1], f[2])
                                             : Quaternion(f[0], f[1], f[2], f[3]));
        } else {
            return Fault("unknown key '" + k + "' (position, rotation, scale)", "/" + k);
        }
    }
    return {};
}

// Creates one object and, through recursion, its children. Components are attached with their
// initial values and queued in ctx; their fields are not read here.
std::optional<std::string> BuildObject(const Json& j, const std::string& file,
                                       const std::string& path, int depth, FileContext& ctx,
                                       std::unique_ptr<SceneObject>& out) {
    if (!j.is_object()) return Where(file, path, "expected an object");
    // Building, waking, drawing and destroying a tree all recurse along its depth.
    if (depth > ObjectLoader::kMaxDepth)
        return Where(file, path,
                     "objects are nested more than " + std::to_string(ObjectLoader::kMaxDepth) +
                         " levels deep");
    // Any other key is an error, so a misspelt one is reported instead of ignored. A key read
    // further down, or one used by a registered transform kind, must also be listed here or files
    // using it are refused.
    static const char* kKeys[] = {"name",      "id",        "active", "layer",      "tag",
                                  "hideFlags", "transform", "rect",   "components", "children"};
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const char* k : kKeys) known = known || it.key() == k;
        if (!known) return Where(file, path + "/" + it.key(), "unknown key '" + it.key() + "'");
    }
    std::string name = "Object";
    if (j.contains("name")) {
        if (!j["name"].is_string()) return Where(file, path + "/name", "expected a string");
        name = j["name"].get<std::string>();
    }
    auto obj = ObjectLoader::NewObject(name);
    if (j.contains("id")) {
        if (!j["id"].is_string()) return Where(file, path + "/id", "expected a string");
        const std::string id = j["id"].get<std::string>();
        if (ctx.ids.count(id))
            return Where(file, path + "/id", "the id '" + id + "' is used twice");
        // The stored pointer stays good when the object is later attached to a parent or moved to
        // the output, because only the owning unique_ptr moves.
        ctx.ids[id] = obj.get();
    }
    if (j.contains("active")) {
        if (!j["active"].is_boolean())
            return Where(file, path + "/active", "expected true or false");
        obj->SetActive(j["active"].get<bool>());
    }
    if (j.contains("layer")) {
        int layer = -1;
        // The integer test comes first, so 3.0 is refused even though it is whole. The range is
        // checked last: 31 passes, 32 does not.
        if (!j["layer"].is_number_integer() || detail::ReadInteger(j["layer"], layer) ||
            layer < 0 || layer > 31)
            return Where(file, path + "/layer", "expected a layer number 0 to 31");
        obj->SetLayer(layer);
    }
    if (j.contains("tag")) {
        if (!j["tag"].is_string()) return Where(file, path + "/tag", "expected a string");
        obj->SetTag(j["tag"].get<std::string>());
    }
    if (j.contains("hideFlags")) {
        int flags = 0;
        if (auto e = detail::ReadInteger(j["hideFlags"], flags))
            return Where(file, path + "/hideFlags", e->message);
        obj->SetHideFlags(flags);
    }
    if (j.contains("transform") && j.contains("rect"))
        return Where(file, path, "an object has either \"transform\" or \"rect\", not both");
    if (j.contains("transform"))
        if (auto e = ReadTransform(*obj->transform(), j["transform"]))
            return Where(file, path + "/transform" + e->path, e->message);
    // Each registered kind claims one key. With no kinds registered the loop does nothing, and the
    // check after it turns a "rect" block into an error instead of dropping it silently.
    for (const auto& kind : TypeRegistry::Get().transformKinds()) {
        if (!j.contains(kind.key)) continue;
        // Swap the transform in first: ReplaceTransform carries the old pose over, which
        // would overwrite what the block sets.
        obj->ReplaceTransform(kind.create());
        if (auto e = kind.read(*obj->transform(), j[kind.key]))
            return Where(file, path + "/" + kind.key + e->path, e->message);
    }
    if (j.contains("rect") && TypeRegistry::Get().transformKinds().empty())
        return Where(file, path + "/rect", "rect transforms are not available");
    if (j.contains("components")) {
        const Json& list = j["components"];
        if (!list.is_array()) return Where(file, path + "/components", "expected a list");
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string at = path + "/components/" + std::to_string(i);
            const Json& c = list[i];
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                return Where(file, at + "/type", "a component needs a \"type\"");
            const std::string type = c["type"].get<std::string>();
            const TypeInfo* info = TypeRegistry::Get().Find(type);
            if (!info || !info->isComponent)
                return Where(file, at + "/type", "unknown component type '" + type + "'");
            if (!info->create)
                return Where(file, at + "/type", "'" + type + "' cannot be made from data");
            Component* made = obj->AttachComponent(info->create());
            // The object now owns the component; the queue keeps a plain pointer to it, plus the
            // address of its JSON element and the path for later errors.
            ctx.pending.push_back({made, info, &c, at});
        }
    }
    if (j.contains("children")) {
        const Json& list = j["children"];
        if (!list.is_array()) return Where(file, path + "/children", "expected a list");
        for (size_t i = 0; i < list.size(); ++i) {
            std::unique_ptr<SceneObject> child;
            // Roots start at depth 1, so 128 levels build and a 129th is refused. The child's
            // error already carries its full path and is passed on unchanged.
            if (auto e = BuildObject(list[i], file, path + "/children/" + std::to_string(i),
                                     depth + 1, ctx, child))
                return e;
            obj->AttachChild(std::move(child));
        }
    }
    // Set only at the very end: an earlier return destroys the object with everything attached to
    // it and leaves out untouched.
    out = std::move(obj);
    return std::nullopt;
}

// Must run after every object of the call is built, or FindObject would miss ids. The queue keeps
// build order, so an object's components are filled before those of its children.
std::optional<std::string> ReadFields(const std::string& file, FileContext& ctx) {
    for (const auto& p : ctx.pending) {
        const Json& c = *p.data;
        for (auto it = c.begin(); it != c.end(); ++it) {
            const std::string& key = it.key();
            if (key == "type") continue;
            const TypeInfo* owner = nullptr;
            const FieldInfo* f = p.info->FindField(key, &owner);
            // A behaviour's flag, unless the kind has a field of that name (a component without
            // the lifecycle may keep one of its own).
            if (key == "enabled" && !f) {
                // The cast gives null for a component that is not a Behaviour, so that case and a
                // non-boolean value such as 1 share one message.
                auto* b = dynamic_cast<Behaviour*>(p.component);
                if (!b || !it.value().is_boolean())
                    return Where(file, p.path + "/enabled",
                                 "expected true or false on a behaviour");
                b->SetEnabled(it.value().get<bool>());
                continue;
            }
            if (!f)
                return Where(file, p.path + "/" + key,
                             "unknown field '" + key + "' of " + p.info->name);
            // The reader takes an untyped pointer, so the component is first converted by the type
            // that owns the field. Passing p.component directly could give the wrong address where
            // base classes are laid out at an offset.
            void* self = owner->self(p.component);
            if (auto e = f->read(self, it.value(), ctx))
                return Where(file, p.path + "/" + key + e->path, e->message);
        }
    }
    return std::nullopt;
}

}  // namespace

std::unique_ptr<SceneObject> ObjectLoader::NewObject(std::string name) {
    auto obj = std::unique_ptr<SceneObject>(new SceneObject(std::move(name)));
    // Attached at once because BuildObject dereferences transform() without a null check.
    obj->AttachComponent(std::make_unique<Transform>());
    return obj;
}

// Flags the given root only; its children are not touched.
void ObjectLoader::MarkPrototype(SceneObject* root) {
    root->prototype_ = true;
}

// Trees are appended to out, after whatever it already holds, and only once nothing can fail any
// more; on an error the ones built so far are destroyed. Array elements get their index in the
// error path, a single object does not, and an empty array succeeds with no trees.
std::optional<std::string> ObjectLoader::Build(const Json& data, const std::string& file,
                                               const std::string& jsonPath,
                                               std::vector<std::unique_ptr<SceneObject>>& out) {
    FileContext ctx;
    std::vector<std::unique_ptr<SceneObject>> built;
    if (data.is_array()) {
        for (size_t i = 0; i < data.size(); ++i) {
            std::unique_ptr<SceneObject> o;
            if (auto e = BuildObject(data[i], file, jsonPath + "/" + std::to_string(i), 1, ctx, o))
                return e;
            built.push_back(std::move(o));
        }
    } else {
        std::unique_ptr<SceneObject> o;
        if (auto e = BuildObject(data, file, jsonPath, 1, ctx, o)) return e;
        built.push_back(std::move(o));
    }
    if (auto e = ReadFields(file, ctx)) return e;
    // Only roots are notified, once their trees and fields are complete and before the caller
    // receives them.
    for (auto& b : built) b->transform()->OnParentChanged();
    for (auto& b : built) out.push_back(std::move(b));
    return std::nullopt;
}

// error is written only on failure, so an empty result is the sign to look at it.
std::optional<Json> ObjectLoader::Parse(const std::string& text, const std::string& file,
                                        std::string& error) {
    std::string why;
    auto json = JsonDocument::Parse(text, why);
    if (!json) error = file + ": " + why;
    return json;
}

}  // namespace engine

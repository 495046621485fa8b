/*
 * Keeps one TypeInfo per C++ type, found by type or by name, and uses these entries to turn JSON
 * into field values, copy components and pick the targets of event calls. Registration fills the
 * entries through Add() and TypeBuilder; lookups then start at a kind and follow its base pointers
 * upwards. Readers return an empty result on success, or a fault to whose path an enclosing reader
 * prepends its own step. A base has to be registered before the kinds that name it, and a kind
 * before data that mentions it is read. The maps are shared by registration and lookup without a
 * lock.
 */
#include "engine/core/type_registry.h"

#ifndef __EMSCRIPTEN__
#include <cxxabi.h>
#endif

#include <cstdio>
#include <cstdlib>

#include "engine/core/log.h"

namespace engine {

TypeRegistry& TypeRegistry::Get() {
    static TypeRegistry registry;
    return registry;
}

// The scene object gets an entry of its own so that a call naming no component can still look up
// its method. It has no create function, so CopyProblem() reports it as not copyable.
TypeRegistry::TypeRegistry() {
    TypeInfo so;
    so.name = "SceneObject";
    so.type = typeid(SceneObject);
    so.self = [](Object* o) -> void* { return dynamic_cast<SceneObject*>(o); };
    TypeInfo& added = Add(std::move(so));
    TypeBuilder<SceneObject>(added).Method("SetActive", &SceneObject::SetActive);
    sceneObjectType_ = &added;
}

// The C++ type decides whether an entry is new; the name does not. A replaced entry starts with
// the field and method lists of `info`, so a builder that runs again refills them instead of
// adding duplicates.
TypeInfo& TypeRegistry::Add(TypeInfo info) {
    if (auto it = byType_.find(info.type); it != byType_.end()) {
        // Registering again (every test world registers its kinds) replaces the entry in place
        // so that pointers held by derived kinds stay valid.
        const TypeInfo* base = info.base;
        *it->second = std::move(info);
        it->second->base = base;
        byName_[it->second->name] = it->second;
        return *it->second;
    }
    // A clash is only logged: the new kind then takes over the name, and the earlier one can still
    // be found by its type.
    if (byName_.count(info.name))
        LogError("TypeRegistry::Add(): the kind name '" + info.name + "' is taken");
    // Each entry has its own allocation, so growing the vector moves only the owning pointers. The
    // maps, the base pointers and sceneObjectType_ rely on that.
    types_.push_back(std::make_unique<TypeInfo>(std::move(info)));
    TypeInfo* t = types_.back().get();
    byName_[t->name] = t;
    byType_[t->type] = t;
    return *t;
}

const TypeInfo* TypeRegistry::Find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::kinds() const {
    std::vector<const TypeInfo*> out;
    for (const auto& t : types_) out.push_back(t.get());
    return out;
}

// The nearest kind wins, so a field hides one of the same name in a base. `owner` matters because
// a field's functions cast their void* straight to the declaring kind: the pointer passed to them
// must come from that kind's self(). It is left untouched when nothing is found.
const FieldInfo* TypeInfo::FindField(const std::string& field, const TypeInfo** owner) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& f : t->fields)
            if (f.name == field) {
                if (owner) *owner = t;
                return &f;
            }
    return nullptr;
}

// Unlike a field, a method found in a base needs no owner, because the bound call casts the Object
// to the declaring class itself.
const MethodInfo* TypeInfo::FindMethod(const std::string& method) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& m : t->methods)
            if (m.name == method) return &m;
    return nullptr;
}

std::optional<int> TypeRegistry::EnumValue(std::type_index type, const std::string& name) const {
    auto it = enums_.find(type);
    if (it == enums_.end()) return std::nullopt;
    for (const auto& [n, v] : it->second)
        if (n == name) return v;
    return std::nullopt;
}

// The value must match exactly, so flags are not combined: with names for 1 and 2 only, 3 is
// refused.
bool TypeRegistry::IsEnumValue(std::type_index type, int value) const {
    auto it = enums_.find(type);
    if (it == enums_.end()) return true;
    for (const auto& [n, v] : it->second)
        if (v == value) return true;
    return false;
}

// Fields missing from the data keep the value they had. Reading stops at the first fault, and
// fields read before it stay changed.
FieldResult TypeRegistry::ReadRecord(std::type_index type, void* self, const Json& j,
                                     LoadContext& ctx) const {
    const TypeInfo* info = Find(type);
    if (!info) return Fault("this kind of value cannot be read from data");
    if (!j.is_object()) return Fault("expected an object with the fields of " + info->name);
    for (auto it = j.begin(); it != j.end(); ++it) {
        // Record() sets no base, so the field found is the record's own and `self` can be passed
        // on as it is.
        const FieldInfo* f = info->FindField(it.key());
        if (!f) return Fault("unknown field '" + it.key() + "' of " + info->name, "/" + it.key());
        if (auto e = f->read(self, it.value(), ctx)) {
            // Paths grow from the inside out: a bad second number in the third vector of a list
            // field "points" arrives here as "/2/1" and leaves as "/points/2/1".
            e->path = "/" + it.key() + e->path;
            return e;
        }
    }
    return {};
}

void TypeRegistry::RemapRecord(std::type_index type, void* self, const RemapTable& table) const {
    if (const TypeInfo* info = Find(type))
        for (const auto& f : info->fields)
            if (f.remap) f.remap(self, table);
}

// Only the first obstacle is named, looking at the kind's own fields before those of its bases.
std::string TypeRegistry::CopyProblem(const TypeInfo& kind) const {
    if (!kind.create) return kind.name + " has no default constructor";
    for (const TypeInfo* t = &kind; t; t = t->base)
        for (const auto& f : t->fields)
            if (!f.copy)
                return "the field '" + f.name + "' of " + t->name + " can only be set, not copied";
    return {};
}

// The kind is taken from the dynamic type of `from`. If that type is not registered, nothing is
// copied and nothing is reported.
void TypeRegistry::CopyFields(const engine::Component& from, engine::Component& to,
                              const RemapTable& table) const {
    const TypeInfo* kind = Find(std::type_index(typeid(from)));
    if (!kind) return;
    // Room for the kind and up to 15 bases.
    const TypeInfo* chain[16];
    size_t depth = 0;
    for (const TypeInfo* t = kind; t && depth < 16; t = t->base) chain[depth++] = t;
    // Bases first, as a data file's fields apply to a freshly made component.
    while (depth > 0) {
        // The chain was filled from the kind upwards, so counting down reverses it: for C derived
        // from B derived from A it holds C, B, A and is visited as A, B, C. A derived setter
        // therefore runs when the base fields are already in place.
        const TypeInfo* t = chain[--depth];
        // The pointer is fetched anew at each level, since a void* to the derived class need not
        // be the address of its base part.
        void* dst = t->self(&to);
        // self() takes a mutable Object, hence the cast; the copy function gets the result as
        // const, so the original is only read.
        const void* src = t->self(const_cast<engine::Component*>(&from));
        if (!dst || !src) continue;
        for (const auto& f : t->fields)
            if (f.copy) f.copy(dst, src, table);
    }
}

std::string TypeRegistry::CppName(std::type_index type) {
#ifdef __EMSCRIPTEN__
    // The demangler is 46 kB of the browser's download for a message only a registration
    // mistake shows, one the native build and its tests report readably.
    return type.name();
#else
    int status = 0;
    // The demangler allocates its result with malloc, so it is released with free once `out` holds
    // a copy. If it fails, the mangled name is returned.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    return out;
#endif
}

// Registering the same list again is harmless. The comparison includes the order, so the same
// pairs in another order count as different, and the first list is kept.
void TypeRegistry::AddEnum(std::type_index type, std::vector<std::pair<std::string, int>> names) {
    auto it = enums_.find(type);
    if (it != enums_.end() && it->second != names) {
        LogError("TypeRegistry::Enum(): the names of " + CppName(type) +
                 " are registered twice, differently; the layer that declares the enum registers "
                 "them");
        return;
    }
    enums_[type] = std::move(names);
}

// Registration goes on with a null base. Registering the base later does not link the two; the
// derived kind would have to be registered again.
void TypeRegistry::ReportMissingBase(const std::string& kind, std::type_index base) {
    LogError("TypeRegistry::Component(): '" + kind + "' is registered before its base " +
             CppName(base) + "; register " + CppName(base) + " first, or '" + kind +
             "' has none of its fields and methods");
}

namespace detail {

// `ref` must already be known to be an object. Refusing unknown keys turns a misspelt "component"
// into a fault instead of a reference that quietly means something else.
FieldResult CheckReferenceKeys(const Json& ref) {
    for (auto it = ref.begin(); it != ref.end(); ++it)
        if (it.key() != "ref" && it.key() != "component" && it.key() != "index")
            return Fault("unknown key '" + it.key() + "' in a reference (ref, component, index)",
                         "/" + it.key());
    return {};
}

FieldResult ReadComponentIndex(const Json& ref, size_t& index) {
    index = 0;
    if (!ref.contains("index")) return {};
    const Json& i = ref["index"];
    // Only JSON integers pass: 1.0 is refused here, although integer fields accept it.
    if (!i.is_number_integer() || i.get<long long>() < 0)
        return Fault("expected a component index (0 or more)", "/index");
    index = i.get<size_t>();
    return {};
}

// Components of derived kinds count too. Counting continues after the match, so the caller can
// tell "none at all" from "index too high": for kinds A, B, A and index 1, the third component is
// returned and count ends at 2.
Component* NthComponentOfKind(const SceneObject& o, const TypeInfo& kind, size_t index,
                              size_t& count) {
    count = 0;
    Component* found = nullptr;
    for (const auto& c : o.components())
        if (kind.IsInstance(c.get()) && count++ == index) found = c.get();
    return found;
}

FieldFault IndexOutOfRange(const SceneObject& o, const std::string& what, size_t count,
                           size_t index) {
    return {"/index", "object '" + o.name() + "' has " + std::to_string(count) + " " + what +
                          "; index " + std::to_string(index) + " is out of range"};
}

// `out` needs room for maxCount floats. Entries the list does not supply keep the caller's values,
// which is how a missing z or alpha gets its default. On a fault, the numbers before the bad one
// are already written.
FieldResult ReadFloats(const Json& j, float* out, size_t minCount, size_t maxCount) {
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount) {
        const std::string n = minCount == maxCount
                                  ? std::to_string(minCount)
                                  : std::to_string(minCount) + " to " + std::to_string(maxCount);
        return Fault("expected a list of " + n + " numbers");
    }
    for (size_t i = 0; i < j.size(); ++i) {
        if (auto e = ReadNumber(j[i], out[i])) {
            e->path = "/" + std::to_string(i);
            return e;
        }
    }
    return {};
}

// `target` may already be set when a fault is returned, so both outputs count only on success.
// "arg" is merely allowed here; the event's reader binds it.
FieldResult ResolveCallTarget(const Json& call, LoadContext& ctx, Object*& target,
                              const MethodInfo*& method) {
    if (!call.is_object()) return Fault("expected {\"ref\": ..., \"method\": ...}");
    for (auto it = call.begin(); it != call.end(); ++it)
        if (it.key() != "ref" && it.key() != "component" && it.key() != "index" &&
            it.key() != "method" && it.key() != "arg")
            return Fault("unknown key '" + it.key() + "' in a call", "/" + it.key());
    if (!call.contains("ref") || !call["ref"].is_string())
        return Fault("a call needs \"ref\"", "/ref");
    if (!call.contains("method") || !call["method"].is_string())
        return Fault("a call needs \"method\"", "/method");
    SceneObject* o = ctx.FindObject(call["ref"].get<std::string>());
    if (!o)
        return Fault("no object with id '" + call["ref"].get<std::string>() + "' in this file",
                     "/ref");
    const std::string name = call["method"].get<std::string>();
    const TypeInfo* info = &TypeRegistry::Get().sceneObjectType();
    target = o;
    if (call.contains("component")) {
        if (!call["component"].is_string())
            return Fault("expected a component kind name", "/component");
        const std::string kind = call["component"].get<std::string>();
        info = TypeRegistry::Get().Find(kind);
        if (!info) return Fault("unknown component type '" + kind + "'", "/component");
        size_t index = 0, count = 0;
        if (auto e = ReadComponentIndex(call, index)) return e;
        target = NthComponentOfKind(*o, *info, index, count);
        if (count == 0) return Fault("object '" + o->name() + "' has no " + kind, "/component");
        if (!target) return IndexOutOfRange(*o, kind, count, index);
    } else if (call.contains("index")) {
        return Fault("a call on the object itself takes no index", "/index");
    }
    // The lookup uses the kind named in the data, not the component's actual one, so naming a base
    // kind offers only the methods of that base and its own bases.
    method = info->FindMethod(name);
    if (!method) return Fault("unknown method '" + name + "' of " + info->name, "/method");
    return {};
}

}  // namespace detail

FieldResult FieldCodec<Quaternion>::Read(const Json& j, Quaternion& v, LoadContext&) {
    if (j.is_object() && j.contains("euler")) {
        float e[3] = {0, 0, 0};
        if (auto f = detail::ReadFloats(j["euler"], e, 3, 3)) {
            f->path = "/euler" + f->path;
            return f;
        }
        v = Quaternion::Euler(e[0], e[1], e[2]);
        return {};
    }
    // Fills x, y, z and w through the address of x, which relies on the four floats lying next to
    // each other in that order.
    return detail::ReadFloats(j, &v.x, 4, 4);
}

FieldResult FieldCodec<Color>::Read(const Json& j, Color& v, LoadContext&) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        unsigned r = 0, g = 0, b = 0, a = 255;
        // The length is checked as well because %2x also accepts a single digit: "#12345" would
        // otherwise scan as three values.
        const bool ok =
            (s.size() == 7 && std::sscanf(s.c_str(), "#%2x%2x%2x", &r, &g, &b) == 3) ||
            (s.size() == 9 && std::sscanf(s.c_str(), "#%2x%2x%2x%2x", &r, &g, &b, &a) == 4);
        if (!ok) return Fault("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
        // "#FF8000" gives 255, 128, 0 and so about (1, 0.502, 0), with alpha 1 from the preset
        // 255.
        v = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
        return {};
    }
    float c[4] = {0, 0, 0, 1};
    if (auto e = detail::ReadFloats(j, c, 3, 4)) return e;
    v = {c[0], c[1], c[2], c[3]};
    return {};
}

FieldResult FieldCodec<Color32>::Read(const Json& j, Color32& v, LoadContext&) {
    unsigned c[4] = {0, 0, 0, 255};
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        const bool ok =
            (s.size() == 7 && std::sscanf(s.c_str(), "#%2x%2x%2x", &c[0], &c[1], &c[2]) == 3) ||
            (s.size() == 9 &&
             std::sscanf(s.c_str(), "#%2x%2x%2x%2x", &c[0], &c[1], &c[2], &c[3]) == 4);
        if (!ok) return Fault("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
    } else {
        if (!j.is_array() || j.size() < 3 || j.size() > 4)
            return Fault("expected [r, g, b] or [r, g, b, a] in 0..255");
        for (size_t i = 0; i < j.size(); ++i) {
            // Fractions are refused, so a colour written in 0..1 such as [1, 0.5, 0] fails at "/1"
            // instead of turning almost black.
            if (!j[i].is_number_integer() || j[i].get<long long>() < 0 ||
                j[i].get<long long>() > 255)
                return Fault("expected a whole number in 0..255", "/" + std::to_string(i));
            c[i] = static_cast<unsigned>(j[i].get<long long>());
        }
    }
    // Both forms leave each channel in 0..255, so the narrowing loses nothing. `v` is written only
    // here and stays unchanged on a fault.
    v = Color32(static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[2]),
                static_cast<uint8_t>(c[3]));
    return {};
}

}  // namespace engine

// The type registry: component kinds by name with their data fields and bindable methods,
// plain records and enum names, so that data files can make components, set their fields
// and wire events. Instantiate copies components through it: a default-made component gets
// the registered fields of the original, references into the copied tree remapped.
#pragma once

#include <any>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/core/small_function.h"

namespace engine {

using Json = nlohmann::json;
class Transform;

/// Originals to copies, while a tree is cloned.
struct RemapTable {
    std::unordered_map<const Object*, Object*> map;
    Object* Find(const Object* original) const {
        auto it = map.find(original);
        return it == map.end() ? nullptr : it->second;
    }
};

/// A fault found while reading a field: a JSON path below the field and a message.
struct FieldFault {
    std::string path;
    std::string message;
};
using FieldResult = std::optional<FieldFault>;
inline FieldResult Fault(std::string message, std::string path = {}) {
    return FieldFault{std::move(path), std::move(message)};
}

/// What field readers need while a data file loads.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    /// The object of that id in the file being loaded, or null.
    virtual SceneObject* FindObject(const std::string& id) const = 0;
    /// Loads an asset of `kind` by resource path; null with `error` set on failure.
    virtual std::shared_ptr<Object> LoadAsset(std::type_index kind, const std::string& path,
                                              std::string& error) = 0;
};

template <class T, class Enable = void>
struct FieldCodec;

struct FieldInfo {
    std::string name;
    SmallFunction<FieldResult(void* self, const Json& value, LoadContext& ctx)> read;
    SmallFunction<void(void* self, const RemapTable& table)> remap;  // may be empty
    /// Copies the field of `from` into `to` (instances of the owning kind), references into a
    /// copied tree remapped by `table`. Empty for a field that can only be set.
    SmallFunction<void(void* to, const void* from, const RemapTable& table)> copy;
};

struct MethodInfo {
    std::string name;
    /// std::function<void(Object&, Args...)> keyed by typeid(void(Args...)).
    std::unordered_map<std::type_index, std::any> typed;
    /// Binds a call with one fixed argument from data (methods of one argument only).
    std::function<std::function<void(Object&)>(const Json& arg, std::string& error)> bindArg;
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    const TypeInfo* base = nullptr;
    SmallFunction<std::unique_ptr<Component>()> create;  // components with a default constructor
    SmallFunction<void*(Object*)> self;  // the object as this kind, or null if it is not one
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    bool isComponent = false;

    const FieldInfo* FindField(const std::string& field, const TypeInfo** owner = nullptr) const;
    const MethodInfo* FindMethod(const std::string& method) const;
    bool IsInstance(Object* o) const { return self && self(o) != nullptr; }
};

/// Reads one transform block ("rect" for rect transforms) into a new transform.
struct TransformKind {
    std::string key;
    std::function<std::unique_ptr<Transform>()> create;
    std::function<FieldResult(Transform& t, const Json& block)> read;
};

template <class T>
class TypeBuilder;

class TypeRegistry {
public:
    /// The process-wide registry.
    static TypeRegistry& Get();

    /// Registers a component kind; `Base` (registered before it: an error is logged otherwise)
    /// lends its fields and methods.
    template <class T, class Base = void>
    TypeBuilder<T> Component(const std::string& name);
    /// Registers a plain record (a struct read field by field).
    template <class T>
    TypeBuilder<T> Record(const std::string& name);
    /// Names of an enum's values for data files (numbers are accepted too). The layer that
    /// declares the enum registers them, once: other names for the same enum are an error.
    template <class E>
    void Enum(std::vector<std::pair<std::string, int>> names) {
        static_assert(std::is_enum_v<E>, "Enum<E>() names the values of an enum");
        AddEnum(typeid(E), std::move(names));
    }

    const TypeInfo* Find(const std::string& name) const;
    const TypeInfo* Find(std::type_index type) const;
    /// Every registered kind and record, in the order they were first registered.
    std::vector<const TypeInfo*> kinds() const;
    /// Methods callable on a plain scene object from data ("SetActive").
    const TypeInfo& sceneObjectType() const { return *sceneObjectType_; }

    void AddTransformKind(TransformKind kind) { transformKinds_.push_back(std::move(kind)); }
    const std::vector<TransformKind>& transformKinds() const { return transformKinds_; }

    std::optional<int> EnumValue(std::type_index type, const std::string& name) const;
    /// Whether `value` is one of the enum's registered values (any int when it has no names).
    bool IsEnumValue(std::type_index type, int value) const;
    FieldResult ReadRecord(std::type_index type, void* self, const Json& value,
                           LoadContext& ctx) const;
    void RemapRecord(std::type_index type, void* self, const RemapTable& table) const;

    /// Why a component of this kind cannot be copied field by field: no default constructor, or
    /// a field (its own or a base's) that can only be set. Empty when it can be copied.
    std::string CopyProblem(const TypeInfo& kind) const;
    /// Copies the registered fields of `from` (its kind's and its bases', bases first) into
    /// `to`, a default-made component of the same kind; references into a copied tree follow
    /// `table`. Check CopyProblem first: fields that can only be set are passed over here.
    void CopyFields(const engine::Component& from, engine::Component& to,
                    const RemapTable& table) const;

    /// A C++ type's readable name, for messages about kinds the registry does not know.
    static std::string CppName(std::type_index type);

    TypeInfo& Add(TypeInfo info);

private:
    TypeRegistry();
    void AddEnum(std::type_index type, std::vector<std::pair<std::string, int>> names);
    static void ReportMissingBase(const std::string& kind, std::type_index base);
    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::unordered_map<std::string, TypeInfo*> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
    std::unordered_map<std::type_index, std::vector<std::pair<std::string, int>>> enums_;
    std::vector<TransformKind> transformKinds_;
    TypeInfo* sceneObjectType_ = nullptr;
};

// ---------------------------------------------------------------- field codecs

template <>
struct FieldCodec<bool> {
    static FieldResult Read(const Json& j, bool& v, LoadContext&) {
        if (!j.is_boolean()) return Fault("expected true or false");
        v = j.get<bool>();
        return {};
    }
};

namespace detail {
/// A JSON integer, or a float without a fraction, that T can hold.
template <class T>
FieldResult ReadInteger(const Json& j, T& v) {
    using Limits = std::numeric_limits<T>;
    auto outOfRange = [] {
        return Fault("expected an integer from " + std::to_string(Limits::min()) + " to " +
                     std::to_string(Limits::max()));
    };
    if (j.is_number_unsigned()) {
        const auto u = j.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(Limits::max())) return outOfRange();
        v = static_cast<T>(u);
        return {};
    }
    if (j.is_number_integer()) {
        const auto i = j.get<std::int64_t>();
        if constexpr (std::is_unsigned_v<T>) {
            if (i < 0 || static_cast<std::uint64_t>(i) > static_cast<std::uint64_t>(Limits::max()))
                return outOfRange();
        } else if (i < Limits::min() || i > Limits::max()) {
            return outOfRange();
        }
        v = static_cast<T>(i);
        return {};
    }
    if (j.is_number_float()) {
        const double d = j.get<double>();
        if (d != std::floor(d)) return Fault("expected an integer");
        // Converting a double that T cannot hold is undefined: check against T's range
        // first (its lowest value and its highest plus one are powers of two, exact here).
        if (!(d >= static_cast<double>(Limits::min()) && d < std::ldexp(1.0, Limits::digits)))
            return outOfRange();
        v = static_cast<T>(d);
        return {};
    }
    return Fault("expected an integer");
}
}  // namespace detail

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static FieldResult Read(const Json& j, T& v, LoadContext&) { return detail::ReadInteger(j, v); }
};

namespace detail {
/// A JSON number that T can hold (a float cannot hold every double: a value beyond its range
/// is a fault, not infinity).
template <class T>
FieldResult ReadNumber(const Json& j, T& v) {
    if (!j.is_number()) return Fault("expected a number");
    const double d = j.get<double>();
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max()))
        return Fault("the number is out of range");
    v = static_cast<T>(d);
    return {};
}
}  // namespace detail

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static FieldResult Read(const Json& j, T& v, LoadContext&) { return detail::ReadNumber(j, v); }
};

template <>
struct FieldCodec<std::string> {
    static FieldResult Read(const Json& j, std::string& v, LoadContext&) {
        if (!j.is_string()) return Fault("expected a string");
        v = j.get<std::string>();
        return {};
    }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static FieldResult Read(const Json& j, E& v, LoadContext&) {
        if (j.is_number()) {
            int n = 0;
            if (auto e = detail::ReadInteger(j, n)) return e;
            // A number names a value only when it is one of the registered ones.
            if (!TypeRegistry::Get().IsEnumValue(typeid(E), n))
                return Fault("unknown value " + std::to_string(n));
            v = static_cast<E>(n);
            return {};
        }
        if (j.is_string()) {
            if (auto n = TypeRegistry::Get().EnumValue(typeid(E), j.get<std::string>())) {
                v = static_cast<E>(*n);
                return {};
            }
            return Fault("unknown value '" + j.get<std::string>() + "'");
        }
        return Fault("expected a value name or number");
    }
};

namespace detail {
FieldResult ReadFloats(const Json& j, float* out, size_t minCount, size_t maxCount);
}

template <>
struct FieldCodec<Vector2> {
    static FieldResult Read(const Json& j, Vector2& v, LoadContext&) {
        return detail::ReadFloats(j, &v.x, 2, 2);
    }
};
template <>
struct FieldCodec<Vector3> {
    static FieldResult Read(const Json& j, Vector3& v, LoadContext&) {
        float f[3] = {0, 0, 0};
        if (auto e = detail::ReadFloats(j, f, 2, 3)) return e;
        v = {f[0], f[1], f[2]};
        return {};
    }
};
template <>
struct FieldCodec<Vector4> {
    static FieldResult Read(const Json& j, Vector4& v, LoadContext&) {
        return detail::ReadFloats(j, &v.x, 4, 4);
    }
};
template <>
struct FieldCodec<Rect> {
    static FieldResult Read(const Json& j, Rect& v, LoadContext&) {
        return detail::ReadFloats(j, &v.x, 4, 4);
    }
};
template <>
struct FieldCodec<Quaternion> {
    /// [x, y, z, w], or {"euler": [x, y, z]} in degrees.
    static FieldResult Read(const Json& j, Quaternion& v, LoadContext& ctx);
};
template <>
struct FieldCodec<Color> {
    /// [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
    static FieldResult Read(const Json& j, Color& v, LoadContext& ctx);
};
template <>
struct FieldCodec<Color32> {
    /// [r, g, b] or [r, g, b, a] as whole numbers in 0..255, or "#RRGGBB" / "#RRGGBBAA".
    static FieldResult Read(const Json& j, Color32& v, LoadContext& ctx);
};

/// A value that may be absent: null (or a missing field) is none, anything else is read as T.
template <class T>
struct FieldCodec<std::optional<T>> {
    static FieldResult Read(const Json& j, std::optional<T>& v, LoadContext& ctx) {
        if (j.is_null()) {
            v.reset();
            return {};
        }
        T value{};
        if (auto e = FieldCodec<T>::Read(j, value, ctx)) return e;
        v = std::move(value);
        return {};
    }
};

namespace detail {
/// Checks that a reference has no keys but "ref", "component" and "index".
FieldResult CheckReferenceKeys(const Json& ref);
/// Reads a reference's "index" (0 when absent).
FieldResult ReadComponentIndex(const Json& ref, size_t& index);
/// The index-th component (from 0) on `o` that is a `kind`, or null; `count` gets how many are.
Component* NthComponentOfKind(const SceneObject& o, const TypeInfo& kind, size_t index,
                              size_t& count);
/// The fault of an index past the `count` components of `what` on `o`.
FieldFault IndexOutOfRange(const SceneObject& o, const std::string& what, size_t count,
                           size_t index);
}  // namespace detail

/// References to objects and components: {"ref": "<id>"}, {"ref": "<id>", "component": "Kind"},
/// and {"ref": "<id>", "component": "Kind", "index": 1} for the second of several components of
/// that kind on the object (the index also picks among components of the field's kind when no
/// kind is named).
template <class T>
struct FieldCodec<Ref<T>> {
    static FieldResult Read(const Json& j, Ref<T>& v, LoadContext& ctx) {
        if (j.is_null()) {
            v.Reset();
            return {};
        }
        if (!j.is_object() || !j.contains("ref") || !j["ref"].is_string())
            return Fault("expected {\"ref\": \"<object id>\"}");
        if (auto e = detail::CheckReferenceKeys(j)) return e;
        SceneObject* o = ctx.FindObject(j["ref"].get<std::string>());
        if (!o)
            return Fault("no object with id '" + j["ref"].get<std::string>() + "' in this file",
                         "/ref");
        if constexpr (std::is_same_v<T, SceneObject> || std::is_same_v<T, Object>) {
            if (j.contains("component"))
                return Fault("a reference to an object takes no component", "/component");
            if (j.contains("index"))
                return Fault("a reference to an object takes no index", "/index");
            v = o;
            return {};
        } else {
            size_t index = 0;
            if (auto e = detail::ReadComponentIndex(j, index)) return e;
            T* found = nullptr;
            if (j.contains("component")) {
                if (!j["component"].is_string())
                    return Fault("expected a component kind name", "/component");
                const std::string kind = j["component"].get<std::string>();
                const TypeInfo* info = TypeRegistry::Get().Find(kind);
                if (!info) return Fault("unknown component type '" + kind + "'", "/component");
                size_t count = 0;
                Component* c = detail::NthComponentOfKind(*o, *info, index, count);
                if (count > 0 && !c) return detail::IndexOutOfRange(*o, kind, count, index);
                found = dynamic_cast<T*>(c);
                if (!found)
                    return Fault(
                        "object '" + o->name() + "' has no " + kind + " of the expected kind",
                        "/component");
            } else {
                const std::vector<T*> all = o->GetComponents<T>();
                if (all.empty())
                    return Fault("object '" + o->name() + "' has no component of the expected kind",
                                 "/ref");
                if (index >= all.size())
                    return detail::IndexOutOfRange(*o, "components of the expected kind",
                                                   all.size(), index);
                found = all[index];
            }
            v = found;
            return {};
        }
    }
    static void Remap(Ref<T>& v, const RemapTable& t) {
        if (Object* copy = t.Find(v.Get())) v = dynamic_cast<T*>(copy);
    }
};

/// Assets by resource path: {"asset": "<path>"}.
template <class T>
struct FieldCodec<std::shared_ptr<T>> {
    static FieldResult Read(const Json& j, std::shared_ptr<T>& v, LoadContext& ctx) {
        if (j.is_null()) {
            v.reset();
            return {};
        }
        if (!j.is_object() || !j.contains("asset") || !j["asset"].is_string())
            return Fault("expected {\"asset\": \"<resource path>\"}");
        std::string error;
        auto a = ctx.LoadAsset(typeid(T), j["asset"].get<std::string>(), error);
        if (!a) return Fault(error.empty() ? "asset not found" : error, "/asset");
        v = std::dynamic_pointer_cast<T>(a);
        if (!v)
            return Fault("asset '" + j["asset"].get<std::string>() + "' is of another kind",
                         "/asset");
        return {};
    }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static FieldResult Read(const Json& j, std::vector<T>& v, LoadContext& ctx) {
        if (!j.is_array()) return Fault("expected a list");
        std::vector<T> out(j.size());
        for (size_t i = 0; i < j.size(); ++i)
            if (auto e = FieldCodec<T>::Read(j[i], out[i], ctx)) {
                e->path = "/" + std::to_string(i) + e->path;
                return e;
            }
        v = std::move(out);
        return {};
    }
    static void Remap(std::vector<T>& v, const RemapTable& t) {
        if constexpr (requires(T & x) { FieldCodec<T>::Remap(x, t); })
            for (auto& x : v) FieldCodec<T>::Remap(x, t);
    }
};

namespace detail {
/// Resolves the target of a persistent call: the component named, or the object itself.
FieldResult ResolveCallTarget(const Json& call, LoadContext& ctx, Object*& target,
                              const MethodInfo*& method);
}  // namespace detail

template <class... Args>
struct FieldCodec<Event<Args...>> {
    static FieldResult Read(const Json& j, Event<Args...>& ev, LoadContext& ctx) {
        if (!j.is_array()) return Fault("expected a list of calls");
        ev.persistent.clear();
        for (size_t i = 0; i < j.size(); ++i) {
            const std::string at = "/" + std::to_string(i);
            Object* target = nullptr;
            const MethodInfo* m = nullptr;
            if (auto e = detail::ResolveCallTarget(j[i], ctx, target, m)) {
                e->path = at + e->path;
                return e;
            }
            typename Event<Args...>::PersistentCall call;
            call.target = target;
            call.method = m->name;
            if (j[i].contains("arg")) {
                if (!m->bindArg)
                    return Fault("method '" + m->name + "' takes no argument", at + "/arg");
                std::string err;
                auto bound = m->bindArg(j[i]["arg"], err);
                if (!bound) return Fault(err, at + "/arg");
                call.invoke = [bound](Object& o, Args...) { bound(o); };
            } else if (auto it = m->typed.find(typeid(void(Args...))); it != m->typed.end()) {
                call.invoke = std::any_cast<std::function<void(Object&, Args...)>>(it->second);
            } else if (auto it0 = m->typed.find(typeid(void())); it0 != m->typed.end()) {
                auto f = std::any_cast<std::function<void(Object&)>>(it0->second);
                call.invoke = [f](Object& o, Args...) { f(o); };
            } else {
                return Fault("method '" + m->name + "' does not fit this event; give it an \"arg\"",
                             at + "/method");
            }
            ev.persistent.push_back(std::move(call));
        }
        return {};
    }
    static void Remap(Event<Args...>& ev, const RemapTable& t) {
        for (auto& c : ev.persistent)
            if (Object* copy = t.Find(c.target.Get())) c.target = copy;
    }
};

/// Class types that are read as registered records (everything the codecs above do not cover).
template <class T>
inline constexpr bool kIsRecord = std::is_class_v<T>;
template <class T>
inline constexpr bool kIsRecord<Ref<T>> = false;
template <class T>
inline constexpr bool kIsRecord<std::shared_ptr<T>> = false;
template <class T>
inline constexpr bool kIsRecord<std::vector<T>> = false;
template <class... A>
inline constexpr bool kIsRecord<Event<A...>> = false;
template <>
inline constexpr bool kIsRecord<std::string> = false;
template <>
inline constexpr bool kIsRecord<Vector2> = false;
template <>
inline constexpr bool kIsRecord<Vector3> = false;
template <>
inline constexpr bool kIsRecord<Vector4> = false;
template <>
inline constexpr bool kIsRecord<Quaternion> = false;
template <>
inline constexpr bool kIsRecord<Color> = false;
template <>
inline constexpr bool kIsRecord<Rect> = false;
template <>
inline constexpr bool kIsRecord<Color32> = false;
template <class T>
inline constexpr bool kIsRecord<std::optional<T>> = false;

/// Any other class type: a registered record.
template <class T>
struct FieldCodec<T, std::enable_if_t<kIsRecord<T>>> {
    static FieldResult Read(const Json& j, T& v, LoadContext& ctx) {
        return TypeRegistry::Get().ReadRecord(typeid(T), &v, j, ctx);
    }
    static void Remap(T& v, const RemapTable& t) {
        TypeRegistry::Get().RemapRecord(typeid(T), &v, t);
    }
};

template <class T>
concept RemappableField = requires(T& v, const RemapTable& t) {
    FieldCodec<T>::Remap(v, t);
};

// ---------------------------------------------------------------- builder

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    /// A data field bound to a public member.
    template <class V>
    TypeBuilder& Field(const std::string& name, V T::*member) {
        FieldInfo f;
        f.name = name;
        f.read = [member](void* self, const Json& j, LoadContext& ctx) {
            return FieldCodec<V>::Read(j, static_cast<T*>(self)->*member, ctx);
        };
        if constexpr (RemappableField<V>)
            f.remap = [member](void* self, const RemapTable& t) {
                FieldCodec<V>::Remap(static_cast<T*>(self)->*member, t);
            };
        if constexpr (std::is_copy_assignable_v<V>)
            f.copy = [member](void* to, const void* from, const RemapTable& t) {
                V& field = static_cast<T*>(to)->*member;
                field = static_cast<const T*>(from)->*member;
                if constexpr (RemappableField<V>) FieldCodec<V>::Remap(field, t);
            };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    /// A data field applied through a setter (for values that must be checked or clamped),
    /// copied by reading `getter` (a const member function or a callable taking const T&) of
    /// the original and applying the setter to the copy.
    template <class V, class R, class G>
    TypeBuilder& Setter(const std::string& name, R (T::*setter)(V), G getter) {
        using Value = std::decay_t<V>;
        Setter(name, setter);
        info_.fields.back().copy = [setter, getter](void* to, const void* from,
                                                    const RemapTable& t) {
            Value v = std::invoke(getter, *static_cast<const T*>(from));
            if constexpr (RemappableField<Value>) FieldCodec<Value>::Remap(v, t);
            (static_cast<T*>(to)->*setter)(std::move(v));
        };
        return *this;
    }

    /// A data field that can only be set: a kind with one cannot be copied by Instantiate.
    template <class V, class R>
    TypeBuilder& Setter(const std::string& name, R (T::*setter)(V)) {
        using Value = std::decay_t<V>;
        FieldInfo f;
        f.name = name;
        f.read = [setter](void* self, const Json& j, LoadContext& ctx) -> FieldResult {
            Value v{};
            if (auto e = FieldCodec<Value>::Read(j, v, ctx)) return e;
            (static_cast<T*>(self)->*setter)(v);
            return {};
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    /// A method that events in data can call.
    template <class R, class... A>
    TypeBuilder& Method(const std::string& name, R (T::*method)(A...)) {
        MethodInfo m;
        m.name = name;
        std::function<void(Object&, std::decay_t<A>...)> f = [method](Object& o,
                                                                      std::decay_t<A>... a) {
            if (auto* t = dynamic_cast<T*>(&o)) (t->*method)(a...);
        };
        m.typed[typeid(void(std::decay_t<A>...))] = f;
        if constexpr (sizeof...(A) == 1) {
            using A0 = std::decay_t<std::tuple_element_t<0, std::tuple<A...>>>;
            m.bindArg = [method](const Json& j, std::string& err) -> std::function<void(Object&)> {
                A0 value{};
                struct NoRefs : LoadContext {
                    SceneObject* FindObject(const std::string&) const override { return nullptr; }
                    std::shared_ptr<Object> LoadAsset(std::type_index, const std::string&,
                                                      std::string& e) override {
                        e = "assets cannot be call arguments";
                        return nullptr;
                    }
                } none;
                if (auto e = FieldCodec<A0>::Read(j, value, none)) {
                    err = e->message;
                    return nullptr;
                }
                return [method, value](Object& o) {
                    if (auto* t = dynamic_cast<T*>(&o)) (t->*method)(value);
                };
            };
        }
        info_.methods.push_back(std::move(m));
        return *this;
    }

    TypeInfo& info() { return info_; }

private:
    TypeInfo& info_;
};

template <class T, class Base>
TypeBuilder<T> TypeRegistry::Component(const std::string& name) {
    static_assert(std::is_base_of_v<engine::Component, T>,
                  "components derive from engine::Component");
    TypeInfo info;
    info.name = name;
    info.type = typeid(T);
    info.isComponent = true;
    if constexpr (!std::is_void_v<Base>) {
        static_assert(std::is_base_of_v<Base, T>, "a kind's base is one of its C++ bases");
        info.base = Find(std::type_index(typeid(Base)));
        if (!info.base) ReportMissingBase(name, typeid(Base));
    }
    if constexpr (std::is_default_constructible_v<T>)
        info.create = [] { return std::make_unique<T>(); };
    info.self = [](Object* o) -> void* { return dynamic_cast<T*>(o); };
    return TypeBuilder<T>(Add(std::move(info)));
}

template <class T>
TypeBuilder<T> TypeRegistry::Record(const std::string& name) {
    TypeInfo info;
    info.name = name;
    info.type = typeid(T);
    return TypeBuilder<T>(Add(std::move(info)));
}

}  // namespace engine

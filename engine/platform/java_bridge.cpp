/*
 * Carries calls on Java objects and classes to whichever JavaBridge is installed in one
 * process-wide atomic pointer. Each call looks the bridge up afresh, passes the arguments on as a
 * vector with the kind of result wanted, and checks the kind of any value it returns. With no
 * bridge, a call logs an error and yields an empty result, but a call on a null object throws
 * first. Objects hold a shared reference that goes back to the bridge that adopted it, not to the
 * one installed at that time.
 */
#include "engine/platform/java_bridge.h"

#include <atomic>
#include <type_traits>

#include "engine/core/log.h"

namespace engine {

// Shared by all copies of a JavaObject, so the id is released once, when the last copy goes. The
// weak pointer watches the bridge's self_ cell without keeping the bridge alive.
struct JavaObject::Ref {
    std::uint64_t id = 0;
    std::weak_ptr<JavaBridge*> bridge;

    ~Ref() {
        // A bridge removed and destroyed before its last reference has nothing to release.
        if (auto b = bridge.lock()) {
            // Destructors are noexcept by default, so an exception leaving this one would end the
            // program.
            try {
                (*b)->Release(id);
            } catch (...) {
                LogError("JavaObject::~JavaObject(): releasing a reference threw");
            }
        }
    }
};

namespace {

std::atomic<JavaBridge*> g_current{nullptr};

// `member` serves only the log line. Callers must handle the null result themselves.
JavaBridge* BridgeFor(const char* where, const std::string& member) {
    JavaBridge* bridge = JavaBridge::Current();
    if (!bridge)
        LogError(std::string(where) + ": no Java runtime on this platform (" + member + ")");
    return bridge;
}

void CheckReceiver(const JavaObject& object, const std::string& member) {
    // What Java itself does with a call on null: the caller sees it as a Java failure.
    if (!object)
        throw JavaException("java.lang.NullPointerException",
                            "'" + member + "' used on a null object reference");
}

// The result as the kind asked for; a bridge that answers with another kind is broken.
template <class T>
T Expect(const JavaValue& value, const char* where, const std::string& member) {
    // An int field answered with a float is logged and gives 0; answered with nothing it is logged
    // too, since only strings and objects can be null.
    if (const T* v = value.get<T>()) return *v;
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, JavaObject>) {
        if (value.isNothing()) return T{};  // Java's null
    }
    LogError(std::string(where) + ": the bridge answered '" + member + "' with the wrong kind");
    return T{};
}

}  // namespace

// The base is built first, while both strings are still intact; the members take them over
// afterwards. An empty message leaves what() as the class name alone, without a trailing colon.
JavaException::JavaException(std::string javaClass, std::string message)
    : std::runtime_error(message.empty() ? javaClass : javaClass + ": " + message),
      javaClass_(std::move(javaClass)),
      javaMessage_(std::move(message)) {}

JavaObject JavaObject::New(const std::string& className, std::initializer_list<JavaValue> args) {
    JavaBridge* b = BridgeFor("JavaObject::New()", className);
    if (!b) return {};
    return b->NewObject(className, std::vector<JavaValue>(args));
}

JavaObject JavaObject::CallObject(const std::string& method,
                                  std::initializer_list<JavaValue> args) const {
    // Checked before the bridge lookup, so a null object throws even when no bridge is installed.
    // An object that New() left null for want of a bridge therefore throws at its first call.
    CheckReceiver(*this, method);
    JavaBridge* b = BridgeFor("JavaObject::CallObject()", method);
    if (!b) return {};
    return Expect<JavaObject>(
        b->CallMethod(*this, method, std::vector<JavaValue>(args), JavaType::Object),
        "JavaObject::CallObject()", method);
}

std::string JavaObject::CallString(const std::string& method,
                                   std::initializer_list<JavaValue> args) const {
    CheckReceiver(*this, method);
    JavaBridge* b = BridgeFor("JavaObject::CallString()", method);
    if (!b) return {};
    return Expect<std::string>(
        b->CallMethod(*this, method, std::vector<JavaValue>(args), JavaType::String),
        "JavaObject::CallString()", method);
}

void JavaObject::Call(const std::string& method, std::initializer_list<JavaValue> args) const {
    CheckReceiver(*this, method);
    JavaBridge* b = BridgeFor("JavaObject::Call()", method);
    if (!b) return;
    // The answer is dropped unchecked, so a wrong kind goes unnoticed here.
    b->CallMethod(*this, method, std::vector<JavaValue>(args), JavaType::Void);
}

int JavaObject::GetInt(const std::string& field) const {
    CheckReceiver(*this, field);
    JavaBridge* b = BridgeFor("JavaObject::GetInt()", field);
    if (!b) return 0;
    return Expect<int>(b->GetField(*this, field, JavaType::Int), "JavaObject::GetInt()", field);
}

float JavaObject::GetFloat(const std::string& field) const {
    CheckReceiver(*this, field);
    JavaBridge* b = BridgeFor("JavaObject::GetFloat()", field);
    if (!b) return 0.0f;
    return Expect<float>(b->GetField(*this, field, JavaType::Float), "JavaObject::GetFloat()",
                         field);
}

JavaObject JavaClass::GetStaticObject(const std::string& field) const {
    // The joined name is for log lines only; the bridge receives class and field separately.
    JavaBridge* b = BridgeFor("JavaClass::GetStaticObject()", name_ + "." + field);
    if (!b) return {};
    return Expect<JavaObject>(b->GetStaticField(name_, field, JavaType::Object),
                              "JavaClass::GetStaticObject()", name_ + "." + field);
}

std::string JavaClass::GetStaticString(const std::string& field) const {
    JavaBridge* b = BridgeFor("JavaClass::GetStaticString()", name_ + "." + field);
    if (!b) return {};
    return Expect<std::string>(b->GetStaticField(name_, field, JavaType::String),
                               "JavaClass::GetStaticString()", name_ + "." + field);
}

JavaObject JavaClass::CallStaticObject(const std::string& method,
                                       std::initializer_list<JavaValue> args) const {
    JavaBridge* b = BridgeFor("JavaClass::CallStaticObject()", name_ + "." + method);
    if (!b) return {};
    return Expect<JavaObject>(
        b->CallStaticMethod(name_, method, std::vector<JavaValue>(args), JavaType::Object),
        "JavaClass::CallStaticObject()", name_ + "." + method);
}

std::string JavaClass::CallStaticString(const std::string& method,
                                        std::initializer_list<JavaValue> args) const {
    JavaBridge* b = BridgeFor("JavaClass::CallStaticString()", name_ + "." + method);
    if (!b) return {};
    return Expect<std::string>(
        b->CallStaticMethod(name_, method, std::vector<JavaValue>(args), JavaType::String),
        "JavaClass::CallStaticString()", name_ + "." + method);
}

void JavaClass::CallStatic(const std::string& method, std::initializer_list<JavaValue> args) const {
    JavaBridge* b = BridgeFor("JavaClass::CallStatic()", name_ + "." + method);
    if (!b) return;
    b->CallStaticMethod(name_, method, std::vector<JavaValue>(args), JavaType::Void);
}

// The cell holds this object's address and dies with self_, which makes every Ref's lock() fail
// from then on.
JavaBridge::JavaBridge() : self_(std::make_shared<JavaBridge*>(this)) {}

JavaBridge::~JavaBridge() {
    // The exchange clears the pointer only if it still names this bridge, so destroying an old
    // bridge leaves a newer one installed. It needs a variable because a failed exchange
    // overwrites the expected value.
    JavaBridge* self = this;
    // Left installed by mistake: never leave a dangling current bridge behind.
    g_current.compare_exchange_strong(self, nullptr);
}

JavaBridge* JavaBridge::Current() {
    return g_current.load();
}

void JavaBridge::SetCurrent(JavaBridge* bridge) {
    // Stores the bare pointer and takes no ownership; null uninstalls the bridge.
    g_current.store(bridge);
}

JavaObject JavaBridge::CurrentActivity() {
    // Goes through the installed bridge like any static field, so without one it logs and returns
    // a null object.
    return JavaClass(kPlayerClass).GetStaticObject("currentActivity");
}

JavaObject JavaBridge::Adopt(std::uint64_t id) {
    JavaObject object;
    // Id 0 stands for Java's null and gets no Ref, so Release() is never called for it.
    if (id == 0) return object;
    // Each call makes a separate Ref: adopting the same id twice leads to two releases, so every
    // adoption needs a reference of its own.
    auto ref = std::make_shared<JavaObject::Ref>();
    ref->id = id;
    ref->bridge = self_;
    object.ref_ = std::move(ref);
    return object;
}

std::uint64_t JavaBridge::IdOf(const JavaObject& object) {
    return object.ref_ ? object.ref_->id : 0;
}

}  // namespace engine

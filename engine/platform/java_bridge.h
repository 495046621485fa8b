// The way into the Java runtime of an Android device: objects made by class name, static
// fields, instance fields and methods called by name with a list of arguments. A desktop
// has no Java runtime and installs no bridge; the platform is Android exactly while a
// bridge is installed. Main thread only.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace engine {

class JavaBridge;
class JavaValue;

/// A Java exception thrown by a call through the bridge. what() is the exception as Java
/// prints it ("java.lang.IllegalArgumentException: <message>").
class JavaException : public std::runtime_error {
public:
    JavaException(std::string javaClass, std::string message);

    /// The exception's class, e.g. "java.lang.IllegalArgumentException".
    const std::string& javaClass() const { return javaClass_; }
    /// The exception's own message (getMessage()), possibly empty.
    const std::string& javaMessage() const { return javaMessage_; }

private:
    std::string javaClass_, javaMessage_;
};

/// A reference to a Java object, or null. Copies share the reference; the bridge releases it
/// when the last copy goes (also when a call on the way throws).
class JavaObject {
public:
    JavaObject() = default;

    /// new className(args...).
    static JavaObject New(const std::string& className, std::initializer_list<JavaValue> args = {});

    /// False for a null reference.
    explicit operator bool() const { return ref_ != nullptr; }

    /// Calls a method that returns an object (null when Java returns null).
    JavaObject CallObject(const std::string& method,
                          std::initializer_list<JavaValue> args = {}) const;
    /// Calls a method that returns a string (empty when Java returns null).
    std::string CallString(const std::string& method,
                           std::initializer_list<JavaValue> args = {}) const;
    /// Calls a method that returns nothing.
    void Call(const std::string& method, std::initializer_list<JavaValue> args = {}) const;

    /// Reads an int field.
    int GetInt(const std::string& field) const;
    /// Reads a float field.
    float GetFloat(const std::string& field) const;

private:
    friend class JavaBridge;
    struct Ref;
    std::shared_ptr<const Ref> ref_;
};

/// The kinds of value that cross the bridge.
enum class JavaType { Void, Bool, Int, Float, String, Object };

/// One argument or result: nothing (void or a Java null), a bool, an int, a float, a string
/// (UTF-8) or an object.
class JavaValue {
public:
    JavaValue() = default;
    JavaValue(std::nullptr_t) {}
    JavaValue(bool v) : value_(v) {}
    JavaValue(int v) : value_(v) {}
    JavaValue(float v) : value_(v) {}
    JavaValue(const char* v) : value_(std::string(v ? v : "")) {}
    JavaValue(std::string v) : value_(std::move(v)) {}
    JavaValue(JavaObject v) : value_(std::move(v)) {}

    /// Void for nothing; a null object is Object.
    JavaType type() const { return static_cast<JavaType>(value_.index()); }
    bool isNothing() const { return type() == JavaType::Void; }

    /// The value if it is a T (bool, int, float, std::string or JavaObject), else null.
    template <class T>
    const T* get() const {
        return std::get_if<T>(&value_);
    }

private:
    // Alternatives in the order of JavaType.
    std::variant<std::monostate, bool, int, float, std::string, JavaObject> value_;
};

/// Static members of one Java class.
class JavaClass {
public:
    explicit JavaClass(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }

    /// Reads a static object field.
    JavaObject GetStaticObject(const std::string& field) const;
    /// Reads a static string field (empty when it holds null).
    std::string GetStaticString(const std::string& field) const;

    /// Calls a static method that returns an object.
    JavaObject CallStaticObject(const std::string& method,
                                std::initializer_list<JavaValue> args = {}) const;
    /// Calls a static method that returns a string (empty when Java returns null).
    std::string CallStaticString(const std::string& method,
                                 std::initializer_list<JavaValue> args = {}) const;
    /// Calls a static method that returns nothing.
    void CallStatic(const std::string& method, std::initializer_list<JavaValue> args = {}) const;

private:
    std::string name_;
};

/// The bridge itself: one implementation per Java runtime (the device's, or a test's).
/// Every operation throws JavaException when Java throws, and returns a value of the kind
/// asked for: a different kind is reported as an error of the bridge.
class JavaBridge {
public:
    /// The engine's player class on Android; its static field "currentActivity" is the
    /// activity the app runs in.
    static constexpr const char* kPlayerClass = "org.ostrelle.engine.PlayerActivity";

    JavaBridge();
    virtual ~JavaBridge();
    JavaBridge(const JavaBridge&) = delete;
    JavaBridge& operator=(const JavaBridge&) = delete;

    /// The installed bridge, or null (always null on a desktop).
    static JavaBridge* Current();
    /// Installs `bridge` (null removes it); the caller keeps ownership and removes it before
    /// destroying it.
    static void SetCurrent(JavaBridge* bridge);

    /// The activity the app runs in: the static field "currentActivity" of kPlayerClass.
    static JavaObject CurrentActivity();

    virtual JavaObject NewObject(const std::string& className,
                                 const std::vector<JavaValue>& args) = 0;
    virtual JavaValue GetStaticField(const std::string& className, const std::string& field,
                                     JavaType type) = 0;
    virtual JavaValue CallStaticMethod(const std::string& className, const std::string& method,
                                       const std::vector<JavaValue>& args, JavaType returns) = 0;
    /// `object` is never null here: the callers raise Java's NullPointerException first.
    virtual JavaValue GetField(const JavaObject& object, const std::string& field,
                               JavaType type) = 0;
    virtual JavaValue CallMethod(const JavaObject& object, const std::string& method,
                                 const std::vector<JavaValue>& args, JavaType returns) = 0;

protected:
    /// For implementations: wraps a reference the bridge took; Release(id) is called once
    /// when the last copy of the result goes (if this bridge still exists then).
    JavaObject Adopt(std::uint64_t id);
    /// For implementations: the id that Adopt gave `object` (0 for null).
    static std::uint64_t IdOf(const JavaObject& object);
    /// Gives the reference `id` back to the Java runtime.
    virtual void Release(std::uint64_t id) = 0;

private:
    friend struct JavaObject::Ref;
    std::shared_ptr<JavaBridge*> self_;  // weakly held by references, so they outlive it safely
};

}  // namespace engine

// A Java runtime for tests: answers from a table, records every call as one line and keeps
// count of the references it hands out. While one exists the platform reports Android, so
// the Android-only paths run on any machine.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/platform/java_bridge.h"

namespace testing_support {

class RecordingJavaBridge : public engine::JavaBridge {
public:
    /// Installs itself as the current bridge.
    RecordingJavaBridge();
    /// Removes itself.
    ~RecordingJavaBridge() override;

    /// The answer of a static field or method, named with its class
    /// ("android.content.Intent.ACTION_SEND"), or of an instance field or method, named
    /// alone ("getPackageName"). Members that return objects need no answer: each call
    /// hands out a new reference; answer nullptr for a Java null.
    void Answer(const std::string& member, engine::JavaValue value);
    /// Makes `member` (named as for Answer, or a class name for its constructor) throw.
    void Throw(const std::string& member, std::string javaClass, std::string message);

    /// Every call so far, one line each, for example
    ///   new android.content.Intent() -> #2
    ///   android.content.Intent.ACTION_SEND -> "android.intent.action.SEND"
    ///   #2.setAction("android.intent.action.SEND") -> #3
    ///   #1.startActivity(#2)
    ///   #4.density -> 2.625
    /// A member that throws ends its line with "-> throws <class>".
    const std::vector<std::string>& calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    /// References handed out and not released yet.
    int liveReferences() const { return static_cast<int>(live_.size()); }

    /// A value as the call lines show it: quoted strings (with \n and \" escaped), #n for
    /// objects, null, numbers.
    static std::string Show(const engine::JavaValue& value);

    engine::JavaObject NewObject(const std::string& className,
                                 const std::vector<engine::JavaValue>& args) override;
    engine::JavaValue GetStaticField(const std::string& className, const std::string& field,
                                     engine::JavaType type) override;
    engine::JavaValue CallStaticMethod(const std::string& className, const std::string& method,
                                       const std::vector<engine::JavaValue>& args,
                                       engine::JavaType returns) override;
    engine::JavaValue GetField(const engine::JavaObject& object, const std::string& field,
                               engine::JavaType type) override;
    engine::JavaValue CallMethod(const engine::JavaObject& object, const std::string& method,
                                 const std::vector<engine::JavaValue>& args,
                                 engine::JavaType returns) override;

protected:
    void Release(std::uint64_t id) override;

private:
    struct Thrown {
        std::string javaClass, message;
    };
    // Looks `member` up in the table and records `line` with the result.
    engine::JavaValue Respond(const std::string& member, const std::string& line,
                              engine::JavaType type);
    engine::JavaObject NewReference();

    std::map<std::string, engine::JavaValue> answers_;
    std::map<std::string, Thrown> throws_;
    std::vector<std::string> calls_;
    std::set<std::uint64_t> live_;
    std::uint64_t nextId_ = 1;
};

}  // namespace testing_support

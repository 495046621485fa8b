/*
 * Replaces Java in tests by turning every construction, field read and method call into one text
 * line plus a scripted outcome. The overrides build a lookup key and the line to record; all but
 * NewObject hand both to Respond, which tries scripted exceptions first, then scripted answers,
 * then a fallback chosen by type. The tables are read at call time, so a test has to script a
 * member before the code under test reaches it. Each new reference is a number kept in a live set
 * until Release erases it, which is what exposes leaks and double releases.
 */
#include "tests/support/recording_java_bridge.h"

#include <gtest/gtest.h>

#include <sstream>

namespace testing_support {
namespace {

std::string Arguments(const std::vector<engine::JavaValue>& args) {
    std::string out;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) out += ", ";
        out += RecordingJavaBridge::Show(args[i]);
    }
    return out;
}

}  // namespace

RecordingJavaBridge::RecordingJavaBridge() {
    engine::JavaBridge::SetCurrent(this);
}

RecordingJavaBridge::~RecordingJavaBridge() {
    // A bridge installed later stays current when this one dies; only this bridge's own
    // registration is withdrawn.
    if (engine::JavaBridge::Current() == this) engine::JavaBridge::SetCurrent(nullptr);
}

void RecordingJavaBridge::Answer(const std::string& member, engine::JavaValue value) {
    // Replaces an earlier answer for the member. Answers are not used up: every later call gets
    // the same value until it is replaced.
    answers_[member] = std::move(value);
}

void RecordingJavaBridge::Throw(const std::string& member, std::string javaClass,
                                std::string message) {
    throws_[member] = {std::move(javaClass), std::move(message)};
}

std::string RecordingJavaBridge::Show(const engine::JavaValue& value) {
    if (const auto* s = value.get<std::string>()) {
        std::string out = "\"";
        for (char c : *s) {
            if (c == '\n') {
                // Written as two characters so that a recorded call stays on one line.
                out += "\\n";
            } else if (c == '"' || c == '\\') {
                // The backslash is escaped too, so a quote in the text cannot be mistaken for the
                // closing one.
                out += '\\';
                out += c;
            } else {
                out += c;
            }
        }
        return out + "\"";
    }
    if (const auto* o = value.get<engine::JavaObject>())
        return *o ? "#" + std::to_string(IdOf(*o)) : "null";
    if (const auto* b = value.get<bool>()) return *b ? "true" : "false";
    if (const auto* i = value.get<int>()) return std::to_string(*i);
    if (const auto* f = value.get<float>()) {
        std::ostringstream out;
        // Streaming drops trailing zeros, so 2.625 is recorded as 2.625, where std::to_string
        // would give 2.625000.
        out << *f;
        return out.str();
    }
    return "null";
}

engine::JavaObject RecordingJavaBridge::NewReference() {
    // Ids start at 1 and are not reused after a release, so #n means the same reference throughout
    // the recorded calls.
    const std::uint64_t id = nextId_++;
    live_.insert(id);
    return Adopt(id);
}

engine::JavaValue RecordingJavaBridge::Respond(const std::string& member, const std::string& line,
                                               engine::JavaType type) {
    // Checked before the answers: a member given both throws. The line is recorded before the
    // throw, or the failed call would leave no trace.
    if (auto t = throws_.find(member); t != throws_.end()) {
        calls_.push_back(line + " -> throws " + t->second.javaClass);
        throw engine::JavaException(t->second.javaClass, t->second.message);
    }
    engine::JavaValue result;
    if (auto a = answers_.find(member); a != answers_.end()) {
        // The stored value is returned as it is, without comparing it with `type`.
        result = a->second;
    } else if (type == engine::JavaType::Object) {
        result = NewReference();
    } else if (type != engine::JavaType::Void) {
        // A missing bool, number or string answer fails loudly instead of yielding a made-up
        // default. Methods get the same exception class as fields.
        calls_.push_back(line + " -> throws java.lang.NoSuchFieldError");
        throw engine::JavaException("java.lang.NoSuchFieldError", member + " has no answer");
    }
    // Void calls show no result, even if an answer was set for them.
    calls_.push_back(type == engine::JavaType::Void ? line : line + " -> " + Show(result));
    return result;
}

engine::JavaObject RecordingJavaBridge::NewObject(const std::string& className,
                                                  const std::vector<engine::JavaValue>& args) {
    const std::string line = "new " + className + "(" + Arguments(args) + ")";
    // Constructors look only at the throw table, by class name; an answer under that name has no
    // effect here. A throwing constructor takes no id, so later numbers do not shift.
    if (auto t = throws_.find(className); t != throws_.end()) {
        calls_.push_back(line + " -> throws " + t->second.javaClass);
        throw engine::JavaException(t->second.javaClass, t->second.message);
    }
    engine::JavaObject object = NewReference();
    calls_.push_back(line + " -> " + Show(object));
    return object;
}

engine::JavaValue RecordingJavaBridge::GetStaticField(const std::string& className,
                                                      const std::string& field,
                                                      engine::JavaType type) {
    const std::string member = className + "." + field;
    return Respond(member, member, type);
}

engine::JavaValue RecordingJavaBridge::CallStaticMethod(const std::string& className,
                                                        const std::string& method,
                                                        const std::vector<engine::JavaValue>& args,
                                                        engine::JavaType returns) {
    const std::string member = className + "." + method;
    // The key leaves out the arguments, so all overloads of a method share one answer while the
    // recorded line still tells them apart.
    return Respond(member, member + "(" + Arguments(args) + ")", returns);
}

engine::JavaValue RecordingJavaBridge::GetField(const engine::JavaObject& object,
                                                const std::string& field, engine::JavaType type) {
    // The key is the bare name, so one answer serves every object, whatever its class, and a
    // method of the same name too.
    return Respond(field, Show(object) + "." + field, type);
}

engine::JavaValue RecordingJavaBridge::CallMethod(const engine::JavaObject& object,
                                                  const std::string& method,
                                                  const std::vector<engine::JavaValue>& args,
                                                  engine::JavaType returns) {
    return Respond(method, Show(object) + "." + method + "(" + Arguments(args) + ")", returns);
}

void RecordingJavaBridge::Release(std::uint64_t id) {
    // Erasing an id that is not live returns 0. ADD_FAILURE marks the test failed but lets it run
    // on.
    if (live_.erase(id) == 0) ADD_FAILURE() << "reference #" << id << " released twice";
}

}  // namespace testing_support

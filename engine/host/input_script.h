// Scripted input for the headless host: JSON Lines, one event a line, each applied at the
// start of the frame it names.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/input.h"

namespace engine {

struct ScriptEvent {
    enum class Kind { Click, Tap, Touch, Key, Attitude, Gravity, Screenshot, Quit };
    int line = 0;
    long long frame = 0;
    Kind kind = Kind::Quit;
    std::string text;  // click target, key name or screenshot file
    Vector2 at;        // tap / touch position, pixels from the top-left
    TouchPhase phase = TouchPhase::Began;
    int finger = 0;  // touch: which finger
    Quaternion attitude;
    Vector3 gravity;
};

class InputScript {
public:
    /// Parses a whole script; the error is "<file>:<line>: <message>".
    static std::optional<InputScript> Parse(const std::string& text, const std::string& file,
                                            std::string& error);
    static std::optional<InputScript> Load(const std::string& path, std::string& error);

    /// Events in frame order (stable for events of one frame).
    const std::vector<ScriptEvent>& events() const { return events_; }
    /// The frame of the last event, or -1 for an empty script.
    long long lastFrame() const { return events_.empty() ? -1 : events_.back().frame; }
    const std::string& file() const { return file_; }

private:
    std::vector<ScriptEvent> events_;
    std::string file_;
};

}  // namespace engine

// Scripted input for the headless host: JSON Lines, one event a line, each applied at the
// start of the frame it names.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/input.h"

namespace engine {

struct ScriptEvent {
    enum class Kind { Click, Tap, Touch, Key, Attitude, Gravity, Resize, Screenshot, Quit };
    int line = 0;
    long long frame = 0;
    Kind kind = Kind::Quit;
    std::string text;  // click target, key name or screenshot file
    Vector2 at;        // tap / touch position, pixels from the top-left
    TouchPhase phase = TouchPhase::Began;
    int finger = 0;  // touch: which finger
    Quaternion attitude;
    Vector3 gravity;
    int width = 0, height = 0;  // resize: the new screen in pixels
    std::optional<Rect> safeArea;  // resize: its safe area, pixels from the bottom-left
};

class InputScript {
public:
    /// Events name frames below this (over four hours at 60 frames a second); --frames is
    /// held to it too.
    static constexpr long long kFrameLimit = 1000000;
    /// A script is at most this many bytes, lines, and bytes a line.
    static constexpr size_t kMaxBytes = 16u << 20;
    static constexpr int kMaxLines = 1000000;
    static constexpr size_t kMaxLineBytes = 4096;
    /// A resized screen is from 16 to this many pixels a side, as --size allows.
    static constexpr int kMaxScreen = 8192;

    /// Parses a whole script; the error is "<file>:<line>: <message>" (or "<file>: <message>"
    /// for a script that is too large).
    static std::optional<InputScript> Parse(const std::string& text, const std::string& file,
                                            std::string& error);
    /// Reads and parses the script file at `path` (a folder, or more than kMaxBytes, is an error).
    static std::optional<InputScript> Load(const std::string& path, std::string& error);

    /// Events in frame order (stable for events of one frame).
    const std::vector<ScriptEvent>& events() const { return events_; }
    /// An attitude's length may differ from 1 by this much (and is then made 1).
    static constexpr double kUnitTolerance = 1e-2;

    /// The frame of the last event, or -1 for an empty script.
    long long lastFrame() const { return events_.empty() ? -1 : events_.back().frame; }
    /// True when the script has a quit event (the run ends there).
    bool quits() const;
    const std::string& file() const { return file_; }

private:
    std::vector<ScriptEvent> events_;
    std::string file_;
};

}  // namespace engine

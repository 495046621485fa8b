/*
 * Reads an input script and turns it into a list of checked events ordered by frame. Load takes
 * the text from a regular file or a pipe, within a size limit, and hands it to Parse, which cuts
 * it into lines, parses each as JSON and lets ParseEvent check it and fill in a ScriptEvent. The
 * first fault refuses the whole script, with an error that names the file and, for a fault in a
 * line, its number, so a run never starts on part of a script.
 */
#include "engine/host/input_script.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string_view>

#include "engine/core/json_document.h"
#include "engine/core/log.h"
#include "engine/core/regular_file.h"

namespace engine {
namespace {

// Wants an array of exactly n numbers; the output must have room for n. When a later element is
// refused the earlier ones have already been written, so the output counts only after true.
bool ReadNumbers(const Json& j, size_t n, float* out) {
    if (!j.is_array() || j.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        const auto f = JsonFloat(j[i]);
        if (!f) return false;
        out[i] = *f;
    }
    return true;
}

// Names go into file names and log lines: a NUL would cut a file name short, a line break
// would split the line.
bool HasControlCharacter(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) {
        // Where char is signed, the bytes of non-ASCII UTF-8 text are negative and would pass for
        // control characters; as unsigned values they are 0x80 and up, so such names are accepted.
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

// Returns the fault, or nothing when the event is good, so a true result means failure. After a
// fault the event may be partly filled and must be dropped, as Parse does.
std::optional<std::string> ParseEvent(const Json& j, ScriptEvent& e) {
    if (!j.is_object()) return "an event is a JSON object";
    // Non-negative integers are unsigned in the document; negative ones are not.
    if (!j.contains("frame") || !j["frame"].is_number_unsigned() ||
        j["frame"].get<std::uint64_t>() >= static_cast<std::uint64_t>(InputScript::kFrameLimit))
        return "\"frame\" must be a frame number from 0 to " +
               std::to_string(InputScript::kFrameLimit - 1);
    // The test above compares unsigned 64-bit values, so a number too large for long long is
    // refused before this conversion could wrap it.
    e.frame = j["frame"].get<long long>();
    // A new action needs a place in this table, in the message below and in the chain of branches.
    // With a place in the table alone it would reach the last branch, which takes it for a quit.
    static const char* kActions[] = {"click",   "tap",    "touch",      "key", "attitude",
                                     "gravity", "resize", "screenshot", "quit"};
    int actions = 0;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        // These keys only add detail to an action, so they do not count as one: a line with just
        // "frame" and "finger" has no action and is refused.
        if (k == "frame" || k == "at" || k == "finger" || k == "safeArea") continue;
        if (std::find_if(std::begin(kActions), std::end(kActions),
                         [&](const char* a) { return k == a; }) == std::end(kActions))
            return "unknown key \"" + k + "\"";
        ++actions;
    }
    // With exactly one action present, the order of the branches below decides nothing, and the
    // last one can rely on "quit" being there.
    if (actions != 1)
        return "an event has exactly one of click, tap, touch, key, attitude, gravity, resize, "
               "screenshot, quit";
    // A stray detail key is refused, since the other branches would drop it without a word.
    if (j.contains("at") && !j.contains("touch")) return "\"at\" belongs to a touch";
    if (j.contains("finger") && !j.contains("touch")) return "\"finger\" belongs to a touch";
    if (j.contains("safeArea") && !j.contains("resize"))
        return "\"safeArea\" belongs to a resize";
    // Shared by the branches; four is the longest array read into it, the attitude's.
    float f[4];
    if (j.contains("click")) {
        // The type test comes first because get throws when the value is not a string.
        if (!j["click"].is_string() || j["click"].get<std::string>().empty())
            return "\"click\" wants an object name or path";
        if (HasControlCharacter(j["click"].get<std::string>()))
            return "\"click\" wants an object name or path without control characters";
        e.kind = ScriptEvent::Kind::Click;
        // Only the form of the name is checked; no object is looked up at this point.
        e.text = j["click"].get<std::string>();
    } else if (j.contains("tap")) {
        if (!ReadNumbers(j["tap"], 2, f)) return "\"tap\" wants [x, y] in pixels";
        e.kind = ScriptEvent::Kind::Tap;
        e.at = {f[0], f[1]};
    } else if (j.contains("touch")) {
        const Json& t = j["touch"];
        // A value that is not a string becomes "", which matches no phase and so gets the same
        // message as an unknown word.
        const std::string p = t.is_string() ? t.get<std::string>() : "";
        if (p == "began")
            e.phase = TouchPhase::Began;
        else if (p == "moved")
            e.phase = TouchPhase::Moved;
        else if (p == "stationary")
            e.phase = TouchPhase::Stationary;
        else if (p == "ended")
            e.phase = TouchPhase::Ended;
        else if (p == "cancelled" || p == "canceled")
            e.phase = TouchPhase::Canceled;
        else
            return "\"touch\" wants began, moved, stationary, ended or cancelled";
        if (!j.contains("at") || !ReadNumbers(j["at"], 2, f)) return "a touch wants \"at\": [x, y]";
        if (j.contains("finger")) {
            const Json& n = j["finger"];
            // A number beyond long long's range turns negative in the conversion and fails the
            // same test. Without "finger" the event keeps its default.
            if (!n.is_number_integer() || n.get<long long>() < 0 || n.get<long long>() > 9)
                return "\"finger\" wants a finger number from 0 to 9";
            e.finger = n.get<int>();
        }
        e.kind = ScriptEvent::Kind::Touch;
        e.at = {f[0], f[1]};
    } else if (j.contains("key")) {
        if (!j["key"].is_string() || (j["key"] != "back" && j["key"] != "escape"))
            return "\"key\" wants \"back\"";
        e.kind = ScriptEvent::Kind::Key;
        // "escape" is stored as "back" too, so whoever plays the event has one name to handle.
        e.text = "back";
    } else if (j.contains("attitude")) {
        if (!ReadNumbers(j["attitude"], 4, f)) return "\"attitude\" wants [x, y, z, w]";
        // An attitude is a rotation: a length far from 1 is a mistake (all zeros would
        // otherwise pass for a phone lying flat), one near it rounding, mended here.
        const double length = std::sqrt(double(f[0]) * f[0] + double(f[1]) * f[1] +
                                        double(f[2]) * f[2] + double(f[3]) * f[3]);
        // Written as a negated <= so that a length that is not a number would be refused as well;
        // a plain > would let it through.
        if (!(std::abs(length - 1) <= InputScript::kUnitTolerance)) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "\"attitude\" wants a unit quaternion [x, y, z, w] (length 1 within "
                          "%g), not one of length %g",
                          InputScript::kUnitTolerance, length);
            return std::string(text);
        }
        e.kind = ScriptEvent::Kind::Attitude;
        // [0.7071068, 0, 0, 0.7071068] misses length 1 by less than a millionth; normalizing takes
        // that remainder out.
        e.attitude = Quaternion(f[0], f[1], f[2], f[3]).normalized();
    } else if (j.contains("gravity")) {
        // Unlike the attitude, the vector is kept at the length the script gives.
        if (!ReadNumbers(j["gravity"], 3, f)) return "\"gravity\" wants [x, y, z]";
        e.kind = ScriptEvent::Kind::Gravity;
        e.gravity = {f[0], f[1], f[2]};
    } else if (j.contains("resize")) {
        // Built before the checks because two of them return it.
        const std::string sizes = "\"resize\" wants [width, height] in whole pixels from 16 to " +
                                  std::to_string(InputScript::kMaxScreen);
        if (!ReadNumbers(j["resize"], 2, f)) return sizes;
        // The numbers arrive as floats, which hold whole numbers of this size exactly, so
        // comparing with floor finds each fraction: 720.5 differs from 720 and is refused. The
        // casts below then lose nothing.
        for (int k = 0; k < 2; ++k)
            if (!(f[k] >= 16 && f[k] <= InputScript::kMaxScreen) || f[k] != std::floor(f[k]))
                return sizes;
        e.kind = ScriptEvent::Kind::Resize;
        e.width = static_cast<int>(f[0]);
        e.height = static_cast<int>(f[1]);
        if (j.contains("safeArea")) {
            // Measured against the new size in the same event: for a resize to [1280, 720], [40,
            // 0, 1200, 720] fits, as 40 + 1200 is 1240, while [100, 0, 1200, 720] reaches 1300 and
            // is refused.
            float a[4];
            if (!ReadNumbers(j["safeArea"], 4, a) || !(a[0] >= 0) || !(a[1] >= 0) ||
                !(a[2] > 0) || !(a[3] > 0) || a[0] + a[2] > f[0] || a[1] + a[3] > f[1])
                return "\"safeArea\" wants [x, y, width, height] in pixels from the bottom-left, "
                       "within the resized screen";
            e.safeArea = Rect(a[0], a[1], a[2], a[3]);
        }
    } else if (j.contains("screenshot")) {
        const Json& s = j["screenshot"];
        // A value that is not a string becomes "" and fails below. The minimum of five characters
        // asks for something before ".png" and must be tested ahead of the substr, whose start
        // would wrap round for a name shorter than four.
        const std::string name = s.is_string() ? s.get<std::string>() : "";
        // Only a plain file name: screenshots stay inside the output folder.
        if (name.empty() || name.find('/') != std::string::npos || name == "." || name == ".." ||
            name.size() < 5 || name.substr(name.size() - 4) != ".png")
            return "\"screenshot\" wants a file name ending in .png, without folders";
        if (HasControlCharacter(name))
            return "\"screenshot\" wants a file name without control characters";
        e.kind = ScriptEvent::Kind::Screenshot;
        e.text = name;
    } else {
        // false is refused rather than read as an event that does nothing.
        if (!j["quit"].is_boolean() || !j["quit"].get<bool>()) return "\"quit\" wants true";
        e.kind = ScriptEvent::Kind::Quit;
    }
    return std::nullopt;
}

}  // namespace

// Looks at every event, since a quit need not be the last: events for later frames may follow it.
bool InputScript::quits() const {
    return std::any_of(events_.begin(), events_.end(),
                       [](const ScriptEvent& e) { return e.kind == ScriptEvent::Kind::Quit; });
}

// The file name serves only for messages. An empty text, or one of blank lines, gives a script
// without events.
std::optional<InputScript> InputScript::Parse(const std::string& text, const std::string& file,
                                              std::string& error) {
    if (text.size() > kMaxBytes) {
        error = file + ": a script is at most " + std::to_string(kMaxBytes >> 20) + " MiB";
        return std::nullopt;
    }
    InputScript script;
    script.file_ = file;
    // A view into the caller's text: lines are cut from it without copying.
    std::string_view rest(text);
    int number = 0;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // A newline at the very end leaves nothing over and so adds no line: "a\nb\n" and "a\nb"
        // both have two.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        ++number;
        const std::string where = file + ":" + std::to_string(number) + ": ";
        if (number > kMaxLines) {
            error = where + "a script has at most " + std::to_string(kMaxLines) + " lines";
            return std::nullopt;
        }
        // Checked before the JSON parser sees the line; a trailing carriage return still counts
        // here.
        if (line.size() > kMaxLineBytes) {
            error = where + "a line has at most " + std::to_string(kMaxLineBytes) + " bytes";
            return std::nullopt;
        }
        // Lets scripts with Windows line ends through.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Blank lines are skipped only after being counted, so the numbers in messages match those
        // in an editor.
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        ScriptEvent e;
        // Kept in the event because the sort below can move it away from its place in the file.
        e.line = number;
        JsonDocument::Fault why;
        auto j = JsonDocument::Parse(line, why);
        if (!j) {
            error = where + "not a JSON object (column " + std::to_string(why.column) + ": " +
                    why.reason + ")";
            return std::nullopt;
        }
        if (auto fault = ParseEvent(*j, e)) {
            // A fault may quote a key of the line.
            error = where + OneLine(*fault);
            return std::nullopt;
        }
        script.events_.push_back(std::move(e));
    }
    // The lines of a script may come in any frame order. The sort must be stable so that events of
    // one frame stay in file order: a touch that began and moved on frame 40 would otherwise risk
    // being played backwards.
    std::stable_sort(script.events_.begin(), script.events_.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return script;
}

std::optional<InputScript> InputScript::Load(const std::string& path, std::string& error) {
    const std::string tooLarge =
        path + ": a script is at most " + std::to_string(kMaxBytes >> 20) + " MiB";
    // A pipe is what a shell's process substitution gives (--script <(...)): read it as it
    // comes, up to the size limit. A folder would read as an empty script and a device may
    // never end: both are refused below.
    struct stat st {};
    // A path that cannot be examined goes on to RegularFile::Open below, which reports the error.
    if (::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
        std::ifstream pipe(path, std::ios::binary);
        if (!pipe) {
            error = path + ": cannot be read (" + std::strerror(errno) + ")";
            return std::nullopt;
        }
        std::string text;
        std::array<char, 65536> chunk{};
        // The last, short chunk makes read fail although it delivered bytes, so gcount decides
        // too. With 70000 bytes the first read gives 65536, the second fails with 4464 that still
        // count, and the third gives 0 and ends the loop.
        while (pipe.read(chunk.data(), chunk.size()) || pipe.gcount() > 0) {
            text.append(chunk.data(), static_cast<size_t>(pipe.gcount()));
            // A pipe does not tell its size in advance, so the limit is checked after each chunk
            // and the text never exceeds it by more than one chunk.
            if (text.size() > kMaxBytes) {
                error = tooLarge;
                return std::nullopt;
            }
        }
        return Parse(text, path, error);
    }
    RegularFile in = RegularFile::Open(path);
    if (in.status() != RegularFile::Status::Open) {
        error = path + ": cannot be read (" + in.error() + ")";
        return std::nullopt;
    }
    // Refuses a large file before any of it is read into memory.
    if (static_cast<std::uintmax_t>(in.info().st_size) > kMaxBytes) {
        error = tooLarge;
        return std::nullopt;
    }
    // The limit is passed again because the size checked above may no longer hold.
    auto text = in.ReadAll(kMaxBytes);
    if (!text) {
        // It grew while it was read, or the read failed.
        error = path + ": cannot be read (" + in.error() + ")";
        return std::nullopt;
    }
    return Parse(*text, path, error);
}

}  // namespace engine

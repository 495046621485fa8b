/*
 * Turns the program's arguments into a HostOptions or a one-line error, and supplies the help text
 * and the default assets folder. ParseHostOptions walks the arguments once, checks each value as
 * it meets it and stops at the first that does not fit. The headless screen size and the safe
 * area's place within the screen depend on more than one option, so they are settled after the
 * walk, whatever order the options came in. Host::Start calls DefaultAssetsDir when no assets path
 * was given.
 */
#include "engine/host/host_options.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/host/input_script.h"

namespace engine {
namespace {

// Succeeds only if the number fills the whole string: "12" passes, while "", "12x", " 12", "+12"
// and a number too large for long long fail. After a failure the output may still have been
// written ("12x" leaves 12), so a caller must not use it.
bool ParseInt(const std::string& s, long long& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// Follows ParseInt's whole-string rule, with fractions and exponents allowed (12.5, 1e3). The
// range is left to the caller.
bool ParseFloat(const std::string& s, float& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// The largest screen side in pixels.
constexpr int kMaxScreen = 8192;

// Keeps empty pieces, so there is always one part more than there are separators: "720x1280" gives
// two parts, "720x" gives "720" and "", and "" gives one empty part. Callers can therefore check
// the count first and let the number parsers refuse an empty piece.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Runs one step past the last character, where the end counts as a separator; without that
    // step the last part would be lost.
    for (size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || s[i] == sep) {
            parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    return parts;
}

}  // namespace

// The limits and defaults are plain text here, not built from kMaxScreen or the checks in
// ParseHostOptions, so a change to one of those has to be repeated by hand. A closing parenthesis
// directly followed by a double quote would end the raw string early.
std::string HostUsage() {
    // A raw string: the text reads as it prints.
    return R"(usage: ostrelle [--headless] [--size WxH] [--safe-area X,Y,W,H] [--lang en|ja]
                [--camera auto|synthetic|device:N|file:PATH] [--data-dir DIR] [--config-dir DIR]
                [--assets DIR] [--script FILE] [--frames N] [--out DIR] [--fps N] [--help] [--version]

Without --headless a window opens (a display is needed). The phone starts upright, its
back camera towards the horizon. In the window: the left button is a finger, Escape or
Backspace the back key; the arrow keys and a right-button drag turn the phone (the picture
follows the drag), Q and E roll it, Home or R stands it upright again, F12 saves a screenshot.

Options:
  --headless            render offscreen (no display) at a fixed step, play the --script,
                        exit after its last event, after --frames, or else after 60 frames
  --size WxH            the screen in pixels (window 540x960, headless 720x1280)
  --safe-area X,Y,W,H   the safe area in pixels from the bottom-left (default: all of it)
  --lang en|ja          the language, over the system's (LC_ALL, LC_MESSAGES, LANG)
  --camera SOURCE       the camera screen's picture: auto (first capture device, else
                        synthetic), synthetic (our own, the same in every run), device:N
                        (/dev/videoN), file:PATH (a video, looping, or a still image)
  --data-dir DIR        settings and shared pictures (default $XDG_DATA_HOME/ostrelle,
                        ~/.local/share/ostrelle)
  --config-dir DIR      the settings' key (default $XDG_CONFIG_HOME/ostrelle, ~/.config/...)
  --assets DIR          scenes, templates, fonts, sprites (default: installed, else source)
  --script FILE         headless: input events to play, JSON Lines (below; a file or a pipe)
  --frames N            headless: stop after N frames
  --out DIR             where the script's screenshots go (default: the current folder)
  --fps N               headless: frames a second, the fixed step is 1/N s (default 60)
  --help                this text
  --version             the program's name and version

Input script: JSON Lines, one event a line, applied at the start of its frame (from 0):
  {"frame": 30, "click": "StartButton"}          tap the centre of an active object (name or path)
  {"frame": 31, "tap": [360, 1100]}              tap at screen pixels, origin top-left
  {"frame": 40, "touch": "began", "at": [300, 600]}
                                                 a finger: began, moved, stationary, ended,
                                                 cancelled; "finger": N (0 to 9, default 0)
                                                 names which one, for two-finger touches
  {"frame": 50, "key": "back"}                   the back key
  {"frame": 60, "attitude": [0.7071068, 0, 0, 0.7071068]}
                                                 gyroscope attitude (x, y, z, w); gravity follows
  {"frame": 60, "gravity": [0, -1, 0]}           gravity in device coordinates
  {"frame": 70, "resize": [1280, 720]}           the screen changes size (16 to 8192 a side);
                                                 "safeArea": [x, y, w, h] gives its safe area
  {"frame": 90, "screenshot": "home.png"}        the drawn frame, written to --out
  {"frame": 99, "quit": true}
)";
}

// Returns nothing as soon as one argument is refused, with the reason in error. An option given
// twice keeps its last value. --help and --version only set a flag and the walk goes on, so a bad
// argument after them is still an error.
std::optional<HostOptions> ParseHostOptions(const std::vector<std::string>& args,
                                            std::string& error) {
    HostOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        // Bound to the option's own element, so it still names the option after the lambda below
        // has moved the index on to the value.
        const std::string& a = args[i];
        // Takes the next argument as the option's value, whatever it looks like. It advances the
        // loop's own index, so the loop's increment then lands on the argument after the value
        // instead of reading the value as an option.
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size()) {
                error = "option " + a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--size") {
            if (!value(v)) return std::nullopt;
            // "720x1280" splits into "720" and "1280"; "720", "720x" and "1x2x3" fail on the count
            // or on an empty number.
            auto parts = Split(v, 'x');
            long long w = 0, h = 0;
            if (parts.size() != 2 || !ParseInt(parts[0], w) || !ParseInt(parts[1], h) || w < 16 ||
                h < 16 || w > kMaxScreen || h > kMaxScreen) {
                error = "--size wants WxH with both between 16 and " + std::to_string(kMaxScreen) +
                        ", not '" + OneLine(v) + "'";
                return std::nullopt;
            }
            // The bounds were checked on the long long values, so narrowing to int cannot change
            // them.
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
            // Tells the step after the loop that this size was chosen and must not give way to the
            // headless default.
            o.sizeGiven = true;
        } else if (a == "--safe-area") {
            if (!value(v)) return std::nullopt;
            auto parts = Split(v, ',');
            // Left unset on purpose of the loop below: the values are read only when all four were
            // parsed.
            float f[4];
            bool ok = parts.size() == 4;
            // from_chars reads "inf" and "nan" too: only finite pixels up to the largest screen.
            for (size_t k = 0; ok && k < 4; ++k)
                ok = ParseFloat(parts[k], f[k]) && f[k] >= 0 && f[k] <= kMaxScreen;
            if (!ok) {
                error = "--safe-area wants X,Y,W,H in pixels from 0 to " +
                        std::to_string(kMaxScreen) + ", not '" + OneLine(v) + "'";
                return std::nullopt;
            }
            // Whether it fits the screen is not known yet, as a later --size or --headless can
            // still change the screen.
            o.safeArea = Rect(f[0], f[1], f[2], f[3]);
        } else if (a == "--lang") {
            if (!value(v)) return std::nullopt;
            if (v != "en" && v != "ja") {
                error = "--lang wants en or ja, not '" + OneLine(v) + "'";
                return std::nullopt;
            }
            o.language = v;
        } else if (a == "--camera") {
            if (!value(v)) return std::nullopt;
            long long n = 0;
            // rfind with position 0 is a prefix test. "device:2" leaves "2" for ParseInt,
            // "device:" leaves an empty string and fails, and "file:" needs at least one character
            // after its five. The number is only checked: the option keeps the text as given.
            const bool ok = v == "auto" || v == "synthetic" ||
                            (v.rfind("device:", 0) == 0 && ParseInt(v.substr(7), n) && n >= 0) ||
                            (v.rfind("file:", 0) == 0 && v.size() > 5);
            if (!ok) {
                error = "--camera wants auto, synthetic, device:N or file:PATH, not '" +
                        OneLine(v) + "'";
                return std::nullopt;
            }
            o.camera = v;
        } else if (a == "--data-dir" || a == "--config-dir" || a == "--assets" || a == "--script" ||
                   a == "--out") {
            // One branch serves the five path options, and the conditional below picks the member
            // to assign. Its last arm stands for --out, so another option added to the condition
            // needs an arm of its own or its path would land in out.
            if (!value(v)) return std::nullopt;
            // For the assets, an empty path means "not given" to Host::Start, which would quietly
            // use the default folder.
            if (v.empty()) {
                error = a + " wants a path";
                return std::nullopt;
            }
            (a == "--data-dir"     ? o.dataDir
             : a == "--config-dir" ? o.configDir
             : a == "--assets"     ? o.assets
             : a == "--script"     ? o.script
                                   : o.out) = v;
        } else if (a == "--frames") {
            if (!value(v)) return std::nullopt;
            long long n = 0;
            // The limit itself is allowed here, though a script's frames end one below it: frames
            // count from 0, so a run of kFrameLimit frames just reaches the last frame an event
            // can name.
            if (!ParseInt(v, n) || n < 0 || n > InputScript::kFrameLimit) {
                error = "--frames wants a whole number of frames from 0 to " +
                        std::to_string(InputScript::kFrameLimit) + ", not '" + OneLine(v) + "'";
                return std::nullopt;
            }
            o.frames = n;
        } else if (a == "--fps") {
            if (!value(v)) return std::nullopt;
            long long n = 0;
            // At least 1, since the fixed step is 1/N seconds.
            if (!ParseInt(v, n) || n < 1 || n > 240) {
                error = "--fps wants a number from 1 to 240, not '" + OneLine(v) + "'";
                return std::nullopt;
            }
            o.fps = static_cast<int>(n);
        } else {
            // Any other word ends up here too, including a plain one without dashes.
            error = "unknown option '" + OneLine(a) + "' (see --help)";
            return std::nullopt;
        }
    }
    // Done after the loop so that --size wins whether it stands before or after --headless.
    if (o.headless && !o.sizeGiven) {
        o.width = 720;
        o.height = 1280;
    }
    // A safe area outside the screen would leave the screens nothing to lay out in.
    if (o.safeArea &&
        (o.safeArea->xMax() > float(o.width) || o.safeArea->yMax() > float(o.height))) {
        // For example, 0,0,600,960 is refused for the 540x960 window because its right edge, 600,
        // lies past 540, but passes with --headless, whose default screen is 720x1280.
        const Rect& r = *o.safeArea;
        char text[160];
        std::snprintf(text, sizeof text,
                      "--safe-area %g,%g,%g,%g does not lie within the %dx%d screen", r.x, r.y,
                      r.width, r.height, o.width, o.height);
        error = text;
        return std::nullopt;
    }
    return o;
}

std::filesystem::path DefaultAssetsDir() {
    char buf[4096];
    // The link names the running program's file. readlink adds no terminating zero, so one byte of
    // the buffer is kept back for the one written below.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) {
        buf[n] = 0;
        std::error_code ec;
        // Goes up from the program's folder to its prefix: /usr/bin/ostrelle gives
        // /usr/share/ostrelle/assets.
        const auto installed = std::filesystem::path(buf).parent_path().parent_path() / "share" /
                               "ostrelle" / "assets";
        // With the error code, a folder that cannot be examined counts as absent instead of
        // throwing.
        if (std::filesystem::is_directory(installed, ec)) return installed;
    }
    // A path fixed when the program is built. It is returned unchecked; Host::Start looks for
    // scenes/ in it.
    return OSTRELLE_SOURCE_ASSETS;
}

}  // namespace engine

#include "engine/host/host_options.h"

#include <unistd.h>

#include <charconv>

#include "engine/core/log.h"
#include "engine/host/input_script.h"

namespace engine {
namespace {

bool ParseInt(const std::string& s, long long& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool ParseFloat(const std::string& s, float& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// The largest screen side in pixels.
constexpr int kMaxScreen = 8192;

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || s[i] == sep) {
            parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    return parts;
}

}  // namespace

std::string HostUsage() {
    // A raw string: the text reads as it prints.
    return R"(usage: ostrelle [--headless] [--size WxH] [--safe-area X,Y,W,H] [--lang en|ja]
                [--camera auto|synthetic|device:N|file:PATH] [--data-dir DIR] [--config-dir DIR]
                [--assets DIR] [--script FILE] [--frames N] [--out DIR] [--fps N] [--help] [--version]

Without --headless a window opens (a display is needed). With --headless the app renders
offscreen at a fixed step of 1/--fps s, plays the --script and exits after its last event
or after --frames N. The phone starts upright, its back camera towards the horizon.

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
  {"frame": 90, "screenshot": "home.png"}        the drawn frame, written to --out
  {"frame": 99, "quit": true}
)";
}

std::optional<HostOptions> ParseHostOptions(const std::vector<std::string>& args,
                                            std::string& error) {
    HostOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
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
            auto parts = Split(v, 'x');
            long long w = 0, h = 0;
            if (parts.size() != 2 || !ParseInt(parts[0], w) || !ParseInt(parts[1], h) || w < 16 ||
                h < 16 || w > kMaxScreen || h > kMaxScreen) {
                error = "--size wants WxH with both between 16 and " + std::to_string(kMaxScreen) +
                        ", not '" + OneLine(v) + "'";
                return std::nullopt;
            }
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
            o.sizeGiven = true;
        } else if (a == "--safe-area") {
            if (!value(v)) return std::nullopt;
            auto parts = Split(v, ',');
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
            if (!value(v)) return std::nullopt;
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
            if (!ParseInt(v, n) || n < 0 || n > InputScript::kFrameLimit) {
                error = "--frames wants a whole number of frames from 0 to " +
                        std::to_string(InputScript::kFrameLimit) + ", not '" + OneLine(v) + "'";
                return std::nullopt;
            }
            o.frames = n;
        } else if (a == "--fps") {
            if (!value(v)) return std::nullopt;
            long long n = 0;
            if (!ParseInt(v, n) || n < 1 || n > 240) {
                error = "--fps wants a number from 1 to 240, not '" + OneLine(v) + "'";
                return std::nullopt;
            }
            o.fps = static_cast<int>(n);
        } else {
            error = "unknown option '" + OneLine(a) + "' (see --help)";
            return std::nullopt;
        }
    }
    if (o.headless && !o.sizeGiven) {
        o.width = 720;
        o.height = 1280;
    }
    return o;
}

std::filesystem::path DefaultAssetsDir() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) {
        buf[n] = 0;
        std::error_code ec;
        const auto installed = std::filesystem::path(buf).parent_path().parent_path() / "share" /
                               "ostrelle" / "assets";
        if (std::filesystem::is_directory(installed, ec)) return installed;
    }
    return OSTRELLE_SOURCE_ASSETS;
}

}  // namespace engine

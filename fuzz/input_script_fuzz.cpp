// Fuzzes the reader of headless input scripts. A script either fails with a message naming
// its file (and line), or gives events that the host can apply as they stand: frames below
// the limit and in order, finite positions and attitudes, screen sizes and safe areas a
// resize can take, and screenshot names that stay in the output folder and on one log line.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/host/input_script.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "input_script_fuzz: %s\n", what);
    std::abort();
}

bool Finite(float v) {
    return std::isfinite(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto script = engine::InputScript::Parse(text, "f.jsonl", error);
    if (!script) {
        if (error.rfind("f.jsonl:", 0) != 0) Fail("an error that does not name the file");
        if (error.find('\n') != std::string::npos) Fail("an error of more than one line");
        return 0;
    }
    long long previous = 0;
    for (const engine::ScriptEvent& e : script->events()) {
        if (e.frame < previous || e.frame >= engine::InputScript::kFrameLimit)
            Fail("a frame out of order or beyond the limit");
        previous = e.frame;
        if (!Finite(e.at.x) || !Finite(e.at.y)) Fail("a position that is not finite");
        if (!Finite(e.attitude.x) || !Finite(e.attitude.y) || !Finite(e.attitude.z) ||
            !Finite(e.attitude.w))
            Fail("an attitude that is not finite");
        if (e.kind == engine::ScriptEvent::Kind::Screenshot ||
            e.kind == engine::ScriptEvent::Kind::Click) {
            const bool control = std::any_of(e.text.begin(), e.text.end(), [](char c) {
                return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
            });
            if (control) Fail("a name with a control character");
        }
        if (e.kind == engine::ScriptEvent::Kind::Screenshot &&
            e.text.find('/') != std::string::npos)
            Fail("a screenshot name with a folder");
        if (e.kind == engine::ScriptEvent::Kind::Resize) {
            if (e.width < 16 || e.height < 16 || e.width > engine::InputScript::kMaxScreen ||
                e.height > engine::InputScript::kMaxScreen)
                Fail("a screen size out of range");
            if (e.safeArea &&
                (!(e.safeArea->x >= 0) || !(e.safeArea->y >= 0) || !(e.safeArea->width > 0) ||
                 !(e.safeArea->height > 0) || e.safeArea->x + e.safeArea->width > float(e.width) ||
                 e.safeArea->y + e.safeArea->height > float(e.height)))
                Fail("a safe area off the resized screen");
        }
    }
    return 0;
}

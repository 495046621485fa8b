/*
 * Turns messages into tagged lines and sends them to the newest capture, to stderr or to both. One
 * mutex guards the frame source, the current capture and the error count. Captures form a stack
 * linked through `previous_`, so they must be destroyed in the reverse order of their creation.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <mutex>

namespace engine {
namespace {
std::mutex g_mutex;
std::function<long long()> g_frameSource;
LogCapture* g_capture = nullptr;
long long g_errors = 0;

const char* Tag(LogLevel level) {
    switch (level) {
        case LogLevel::Warning:
            return "warning: ";
        case LogLevel::Error:
            return "error: ";
        default:
            return "";
    }
}
}  // namespace

void Log(LogLevel level, std::string_view message) {
    std::lock_guard lock(g_mutex);
    // Counted before the echo test, so errors that a capture keeps off stderr still count.
    if (level == LogLevel::Error) ++g_errors;
    std::string line = std::string(Tag(level)) + std::string(message);
    bool echo = true;
    if (g_capture) {
        g_capture->lines_.push_back(line);
        echo = g_capture->echo_;
    }
    if (!echo) return;
    // The source runs with the mutex held and must not log: std::mutex is not recursive.
    const long long frame = g_frameSource ? g_frameSource() : 0;
    std::fprintf(stderr, "[frame %lld] %s\n", frame, line.c_str());
}

std::string OneLine(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Unsigned, so UTF-8 bytes from 0x80 up are not taken for negative values and pass
        // unchanged. A newline becomes \x0a.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

void SetLogFrameSource(std::function<long long()> source) {
    std::lock_guard lock(g_mutex);
    g_frameSource = std::move(source);
}

long long LoggedErrorCount() {
    std::lock_guard lock(g_mutex);
    return g_errors;
}

LogCapture::LogCapture(bool echo) : echo_(echo) {
    std::lock_guard lock(g_mutex);
    previous_ = g_capture;
    g_capture = this;
}

LogCapture::~LogCapture() {
    std::lock_guard lock(g_mutex);
    g_capture = previous_;
}

bool LogCapture::Contains(std::string_view needle) const {
    return Count(needle) > 0;
}

int LogCapture::Count(std::string_view needle) const {
    int n = 0;
    for (const auto& l : lines_)
        if (l.find(needle) != std::string::npos) ++n;
    return n;
}

}  // namespace engine

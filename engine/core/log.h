// One-line diagnostics to standard error, prefixed with the frame number, plus a capture
// that tests use to check messages word for word.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

/// Writes one line ("[frame N] message", warnings and errors tagged) to stderr.
void Log(LogLevel level, std::string_view message);
inline void LogInfo(std::string_view message) {
    Log(LogLevel::Info, message);
}
inline void LogWarning(std::string_view message) {
    Log(LogLevel::Warning, message);
}
inline void LogError(std::string_view message) {
    Log(LogLevel::Error, message);
}

/// `text` with its control characters written as \xNN: messages that quote data (a key, a
/// name, an option) stay on one line, and show what is really there.
std::string OneLine(std::string_view text);

/// Where the frame number of the prefix comes from (the running world sets it).
void SetLogFrameSource(std::function<long long()> source);

/// Counts of errors logged since start; the headless host fails a run that logged an
/// error escaping into the engine loop.
long long LoggedErrorCount();

/// While alive, records every line (without the frame prefix) and, unless `echo` is true,
/// keeps them off stderr.
class LogCapture {
public:
    explicit LogCapture(bool echo = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const { return lines_; }
    /// True if any recorded line contains `needle`.
    bool Contains(std::string_view needle) const;
    /// Number of recorded lines that contain `needle`.
    int Count(std::string_view needle) const;
    void Clear() { lines_.clear(); }

private:
    friend void Log(LogLevel, std::string_view);
    std::vector<std::string> lines_;
    bool echo_;
    LogCapture* previous_;
};

}  // namespace engine

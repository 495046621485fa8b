/*
 * Keeps the process-wide settings behind the Application calls and does the system work for them:
 * finding and creating private directories, choosing a language, and handing checked URLs to
 * xdg-open. Everything lives in one state object, reached through an accessor that builds it on
 * first use. A URL is first checked and perhaps rewritten, then logged, shown to the observer and,
 * unless the mode is log-only, given to a child process that a detached thread reaps. Overrides
 * take effect at the next read, since defaults are worked out from the environment on each call
 * and not stored.
 */
#include "engine/platform/application.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "build_config.h"
#include "engine/core/log.h"
#include "engine/platform/java_bridge.h"

extern char** environ;

namespace engine {
namespace {

// Two locks split the state: `mutex` guards the paths, language, URL mode and observer, while
// `childMutex` guards only the opener count. A wait for openers therefore never holds up a reader
// of the settings.
struct AppState {
    std::mutex mutex;
    // Empty means not set, and the getters then work out the default.
    std::filesystem::path dataDir, configDir;
    std::optional<SystemLanguage> languageOverride;
    UrlOpenMode urlMode = UrlOpenMode::Spawn;
    std::function<void(const std::string&)> urlObserver;
    // Atomic, so the quit calls need neither lock.
    std::atomic<bool> quit{false};
    // Openers started and not yet reaped, for WaitForUrlOpeners.
    std::mutex childMutex;
    std::condition_variable childDone;
    int runningChildren = 0;
};

AppState& State() {
    static AppState* state = new AppState;  // never destroyed: waiter threads may outlive main()
    return *state;
}

// An unset variable and an empty one look the same to callers, which treat both as absent.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Tries HOME, then the password database, then the current directory, so callers always get a
// non-empty base to append to.
std::filesystem::path HomeDir() {
    std::string home = Env("HOME");
    if (!home.empty()) return home;
    struct passwd pw {};
    struct passwd* result = nullptr;
    char buf[4096];
    // A user without an entry gives return value 0 with a null `result`, so both are tested.
    // `pw_dir` points into `buf`; the conversion to a path copies it before the buffer goes out of
    // scope.
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &result) == 0 && result && result->pw_dir)
        return result->pw_dir;
    return ".";
}

// XDG base directories must be absolute; a relative or empty value is ignored.
std::filesystem::path XdgDir(const char* variable, const char* fallback) {
    const std::filesystem::path base = Env(variable);
    if (!base.empty() && base.is_absolute()) return base / "ostrelle";
    // `fallback` is relative to the home directory: with HOME=/home/u and ".config" the base is
    // /home/u/.config.
    return HomeDir() / fallback / "ostrelle";
}

// URLs can hold newlines and control bytes; the log keeps one line per message.
std::string Printable(std::string_view text) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    // The byte must be unsigned: as a signed char, UTF-8 bytes from 0x80 up would be negative and
    // pass the `< 0x20` test. As it is they are copied unchanged, while a newline (0x0a) becomes
    // the four characters \x0a.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Changes ASCII letters only, so the result doesn't depend on the locale.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool IsSchemeChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

// The URL to open, or nothing with the reason why it is refused.
std::optional<std::string> FinalUrl(const std::string& url, std::string& reason) {
    if (url.empty()) {
        reason = "empty URL";
        return std::nullopt;
    }
    if (url[0] == '-') {
        reason = "URL starts with '-'";  // the opener would read it as an option
        return std::nullopt;
    }
    // The URL reaches the opener as a C string, which would end at the NUL and so differ from the
    // text checked here.
    if (url.find('\0') != std::string::npos) {
        reason = "URL holds a NUL byte";
        return std::nullopt;
    }
    const size_t colon = url.find(':');
    // The part before the first colon must start with a letter and hold only scheme characters.
    // "example.com/a:b" fails on the slash; "localhost:80" passes here and is refused below as
    // scheme "localhost".
    if (colon == std::string::npos || colon == 0 ||
        !std::isalpha(static_cast<unsigned char>(url[0])) ||
        !std::all_of(url.begin(), url.begin() + static_cast<long>(colon), IsSchemeChar)) {
        reason = "no URL scheme";
        return std::nullopt;
    }
    const std::string scheme = Lower(std::string_view(url).substr(0, colon));
    if (scheme != "http" && scheme != "https" && scheme != "market") {
        reason = "scheme '" + scheme + "' is not allowed";
        return std::nullopt;
    }
    if (url.compare(colon + 1, 2, "//") != 0 || url.size() <= colon + 3) {
        reason = "URL has no authority after '" + scheme + ":'";
        return std::nullopt;
    }
    // Web URLs go out exactly as given; the lower-cased scheme served only for the comparison.
    if (scheme != "market") return url;
    // A desktop has no store app: a market link opens the store's web page instead.
    const std::string rest = url.substr(colon + 3);
    const std::string host = build_config::kStoreWebHost;
    if (rest.rfind("details?", 0) == 0) return "https://" + host + "/store/apps/" + rest;
    if (rest.rfind("search?", 0) == 0) return "https://" + host + "/store/" + rest;
    reason = "unsupported market link";
    return std::nullopt;
}

// Starts xdg-open and returns without waiting for it. True means the process was started, not that
// a page was opened.
bool Spawn(const std::string& url) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    // With /dev/null as its input the opener can't read from our terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_init(&attr);
    // The opener must not inherit our blocked or ignored signals.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    // The mask and default set above take effect only with these flags.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // argv needs writable strings, hence the copies. The URL is a single argument, so it needs no
    // quoting.
    std::string arg = url;
    char program[] = "xdg-open";
    char* argv[] = {program, arg.data(), nullptr};
    AppState& s = State();
    pid_t pid = -1;
    int rc;
    {
        // Starting the child and counting it happen under one lock, so a concurrent
        // WaitForUrlOpeners can't see a zero count while a new opener is already running.
        std::lock_guard lock(s.childMutex);
        rc = posix_spawnp(&pid, "xdg-open", &actions, &attr, argv, environ);
        if (rc == 0) ++s.runningChildren;
    }
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // posix_spawnp returns the error number itself, so the message is made from `rc`, not
        // errno.
        LogError("Application::OpenURL(): cannot start xdg-open: " +
                 std::string(std::strerror(rc)));
        return false;
    }
    // xdg-open may wait for a browser; reap it on a thread of its own so no zombie is left
    // and the frame loop never waits.
    std::thread([pid] {
        int status = 0;
        // Retries only when a signal interrupts the wait. On any other outcome the count still
        // drops, so a waiter isn't left hanging.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        AppState& st = State();
        std::lock_guard lock(st.childMutex);
        --st.runningChildren;
        st.childDone.notify_all();
    }).detach();
    return true;
}

std::string Octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// An existing data or config directory that others may enter is made private again. Only a
// directory of our own and without the sticky bit: "--data-dir /tmp" must not lock /tmp.
void TightenDirectory(const std::filesystem::path& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    const mode_t mode = st.st_mode & 07777;
    // Nothing to do when group and others have no bits at all, as with a directory just created.
    if ((mode & 077) == 0 || (mode & S_ISVTX) != 0 || st.st_uid != ::geteuid()) return;
    // Drops the group and other bits but keeps the owner's and the special ones: 0755 becomes
    // 0700, 02775 becomes 02700.
    const mode_t tight = mode & 07700;
    if (::chmod(dir.c_str(), tight) == 0)
        LogWarning("Application::EnsureDirectories(): " + dir.string() +
                   " was open to other users (mode " + Octal(mode) + "); made it " + Octal(tight));
    else
        LogWarning("Application::EnsureDirectories(): " + dir.string() +
                   " is open to other users (mode " + Octal(mode) +
                   ") and cannot be made private: " + std::strerror(errno));
}

}  // namespace

std::filesystem::path Application::dataDir() {
    AppState& s = State();
    std::lock_guard lock(s.mutex);
    return s.dataDir.empty() ? XdgDir("XDG_DATA_HOME", ".local/share") : s.dataDir;
}

void Application::SetDataDir(std::filesystem::path dir) {
    AppState& s = State();
    std::lock_guard lock(s.mutex);
    s.dataDir = std::move(dir);
}

std::filesystem::path Application::configDir() {
    AppState& s = State();
    std::lock_guard lock(s.mutex);
    return s.configDir.empty() ? XdgDir("XDG_CONFIG_HOME", ".config") : s.configDir;
}

void Application::SetConfigDir(std::filesystem::path dir) {
    AppState& s = State();
    std::lock_guard lock(s.mutex);
    s.configDir = std::move(dir);
}

bool Application::CreatePrivateDirectory(const std::filesystem::path& dir, std::string* error) {
    if (dir.empty()) {
        if (error) *error = "empty path";
        return false;
    }
    // A folder that is there already (every start but the first) costs one look, not a
    // mkdir and a stat for each of its ancestors.
    struct stat existing {};
    // An existing directory is accepted with whatever mode it has; EnsureDirectories tightens it
    // separately.
    if (::stat(dir.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) return true;
    std::filesystem::path prefix;
    // Builds the path up one part at a time: "/a/b" gives "/", "/a", "/a/b". The root is skipped,
    // as is the empty part that a trailing slash yields.
    for (const auto& part : dir) {
        prefix /= part;
        if (part == prefix.root_path() || part.empty()) continue;
        if (::mkdir(prefix.c_str(), 0700) == 0) {
            // mkdir's mode passes through the umask; the directory must end up exactly 0700.
            ::chmod(prefix.c_str(), 0700);
            continue;
        }
        // Saved at once, because the stat below may overwrite errno.
        const int err = errno;
        struct stat st {};
        // An existing ancestor is passed over with its mode unchanged. This also covers another
        // process creating the directory between the first look and the mkdir.
        if (err == EEXIST && ::stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        if (error) {
            *error =
                prefix.string() + ": " +
                (err == EEXIST ? std::string("exists and is not a directory") : std::strerror(err));
        }
        return false;
    }
    return true;
}

bool Application::EnsureDirectories() {
    bool ok = true;
    for (const auto& dir : {dataDir(), configDir()}) {
        std::string error;
        if (!CreatePrivateDirectory(dir, &error)) {
            LogError("Application::EnsureDirectories(): cannot create " + dir.string() + " (" +
                     error + ")");
            // A failure doesn't end the loop, so the other directory is still tried and gets its
            // own log line.
            ok = false;
            continue;
        }
        TightenDirectory(dir);
    }
    return ok;
}

SystemLanguage Application::systemLanguage() {
    {
        AppState& s = State();
        std::lock_guard lock(s.mutex);
        if (s.languageOverride) return *s.languageOverride;
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const std::string value = Env(name);
        if (value.empty()) continue;
        // The first non-empty variable decides, even when it isn't Japanese: LC_ALL=C with
        // LANG=ja_JP.UTF-8 gives English.
        return value.rfind("ja", 0) == 0 ? SystemLanguage::Japanese : SystemLanguage::English;
    }
    return SystemLanguage::English;
}

std::optional<SystemLanguage> Application::languageOverride() {
    AppState& s = State();
    std::lock_guard lock(s.mutex);
    return s.languageOverride;
}

void Application::SetSystemLanguageOverride(std::optional<SystemLanguage> language) {
    AppState& s = State();
    std::lock_guard lock(s.mutex);
    s.languageOverride = language;
}

bool Application::OpenURL(const std::string& url) {
    std::string reason;
    const auto final = FinalUrl(url, reason);
    if (!final) {
        LogWarning("Application::OpenURL(): refused \"" + Printable(url) + "\": " + reason);
        return false;
    }
    AppState& s = State();
    UrlOpenMode mode;
    std::function<void(const std::string&)> observer;
    {
        std::lock_guard lock(s.mutex);
        mode = s.urlMode;
        // Mode and observer are copied so the lock is released before the observer runs. The mutex
        // isn't recursive, so an observer calling back into these setters would otherwise
        // deadlock.
        observer = s.urlObserver;
    }
    LogInfo("Application::OpenURL(): " + Printable(*final));
    if (observer) observer(*final);
    if (mode == UrlOpenMode::LogOnly) return true;
    return Spawn(*final);
}

void Application::SetUrlOpenMode(UrlOpenMode mode) {
    AppState& s = State();
    std::lock_guard lock(s.mutex);
    s.urlMode = mode;
}

UrlOpenMode Application::urlOpenMode() {
    AppState& s = State();
    std::lock_guard lock(s.mutex);
    return s.urlMode;
}

void Application::SetUrlObserver(std::function<void(const std::string&)> observer) {
    AppState& s = State();
    std::lock_guard lock(s.mutex);
    s.urlObserver = std::move(observer);
}

bool Application::WaitForUrlOpeners(std::chrono::milliseconds timeout) {
    AppState& s = State();
    std::unique_lock lock(s.childMutex);
    // The count is tested before any waiting, so this returns true at once when no opener is
    // running. While it waits, `childMutex` is released, which lets the reaping threads lower the
    // count.
    return s.childDone.wait_for(lock, timeout, [&] { return s.runningChildren == 0; });
}

void Application::Quit() {
    State().quit = true;
}
bool Application::quitRequested() {
    return State().quit;
}
void Application::ResetQuit() {
    State().quit = false;
}

Platform Application::platform() {
    // The Java runtime is what makes a device Android to the app; a desktop has none.
    return JavaBridge::Current() ? Platform::Android : Platform::LinuxPlayer;
}

std::string Application::version() {
    return OSTRELLE_VERSION;
}

}  // namespace engine

// The running application as the system sees it: its directories, the system language,
// handing URLs to the desktop's opener, quitting, and which platform and version it is.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace engine {

/// The system's language; the numbers are those of the platform's list of languages.
enum class SystemLanguage { English = 10, Japanese = 22, Unknown = 42 };

/// Where the engine runs: Android while a Java bridge is installed, else LinuxPlayer.
/// Android-only steps check it.
enum class Platform { LinuxPlayer, Android };

/// What OpenURL does with an accepted URL: hand it to xdg-open, or only log it (headless).
enum class UrlOpenMode { Spawn, LogOnly };

class Application {
public:
    Application() = delete;

    /// The app's data directory: set by the host, else $XDG_DATA_HOME/ostrelle, else
    /// ~/.local/share/ostrelle.
    static std::filesystem::path dataDir();
    /// Host: overrides the data directory; an empty path goes back to the default.
    static void SetDataDir(std::filesystem::path dir);
    /// The app's config directory: set by the host, else $XDG_CONFIG_HOME/ostrelle, else
    /// ~/.config/ostrelle.
    static std::filesystem::path configDir();
    /// Host: overrides the config directory; an empty path goes back to the default.
    static void SetConfigDir(std::filesystem::path dir);
    /// Creates the data and config directories (mode 0700), and makes existing ones of our
    /// own that others may enter private again (one log line each); false, with a log line,
    /// when one cannot be created.
    static bool EnsureDirectories();
    /// Creates `dir` and its missing parents, each new one with mode 0700 whatever the umask.
    /// True when `dir` is a directory afterwards; otherwise false with the reason in `error`.
    static bool CreatePrivateDirectory(const std::filesystem::path& dir,
                                       std::string* error = nullptr);

    /// The override if one is set, else from the first non-empty of LC_ALL, LC_MESSAGES and
    /// LANG: "ja..." is Japanese, anything else English.
    static SystemLanguage systemLanguage();
    /// Host (--lang) and tests: fixes the system language; nullopt goes back to the locale.
    static void SetSystemLanguageOverride(std::optional<SystemLanguage> language);
    /// The language set by SetSystemLanguageOverride, if any.
    static std::optional<SystemLanguage> languageOverride();

    /// Hands a URL to the system. Only http, https and market URLs are accepted; a market
    /// link is turned into the store's web page. False, with a log line, for anything else
    /// or when the opener cannot be started.
    static bool OpenURL(const std::string& url);
    /// Host: Spawn (default) starts xdg-open; LogOnly only logs "Application::OpenURL(): <url>".
    static void SetUrlOpenMode(UrlOpenMode mode);
    static UrlOpenMode urlOpenMode();
    /// Tests: called with every accepted URL in its final form, in either mode.
    static void SetUrlObserver(std::function<void(const std::string&)> observer);
    /// Tests: waits until every started opener has exited and been reaped; false on timeout.
    static bool WaitForUrlOpeners(std::chrono::milliseconds timeout);

    /// Asks the host to end the main loop after this frame.
    static void Quit();
    /// True once Quit() was called.
    static bool quitRequested();
    /// Tests: forgets an earlier Quit().
    static void ResetQuit();

    /// The platform the app runs on: Android exactly while a JavaBridge is installed.
    static Platform platform();
    /// The app's version, as set by the build.
    static std::string version();
};

}  // namespace engine

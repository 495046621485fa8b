#include "engine/platform/application.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "build_config.h"
#include "engine/core/log.h"
#include "tests/support/temporary_folder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Sets (or, with nullptr, unsets) environment variables and puts them back afterwards.
class ScopedEnv {
public:
    void Set(const char* name, const char* value) {
        // Only the first call for a name saves its value. Later calls would otherwise save a value
        // set by the test and restore that instead of the original.
        if (!saved_.count(name)) {
            // Copied at once, because the pointer from getenv may not survive the setenv below. A
            // variable that did not exist is kept as nullopt, which makes the destructor unset it
            // again.
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        // Null and "" differ: one removes the variable, the other sets it to empty. The language
        // cases use both.
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// Gives nullopt for a file that can't be opened, so a missing output is told apart from an empty
// one.
std::optional<std::string> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool HasZombieChild() {
    // Zeroed first: with WNOHANG the call also returns 0 when children exist but none has ended,
    // and only si_pid tells the cases apart. With no children at all it returns -1, which counts
    // as no zombie.
    siginfo_t info{};
    // WNOWAIT: look without reaping, so a test elsewhere keeps its own children.
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
}

class OpenUrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        bin_ = dir_ / "bin";
        fs::create_directories(bin_);
        // Records its arguments byte for byte: the count, then the first one.
        const fs::path script = bin_ / "xdg-open";
        // printf '%s' adds no newline and interprets nothing in the argument, so the file holds
        // exactly the bytes that were passed.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$#\" > \"$OSTRELLE_URL_OUT.argc\"\n"
                                 "printf '%s' \"$1\" > \"$OSTRELLE_URL_OUT\"\n";
        // A script without the execute permission would be passed over in the search through PATH.
        fs::permissions(script, fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        // The stub's folder goes in front, so it is found before an installed xdg-open, and the
        // rest of the path stays usable.
        env_.Set("PATH", (bin_.string() + ":" + (path ? path : "/usr/bin:/bin")).c_str());
        Application::SetUrlOpenMode(UrlOpenMode::Spawn);
        Application::SetUrlObserver([this](const std::string& url) { observed_.push_back(url); });
    }
    void TearDown() override {
        // The observer holds a pointer to this fixture, so it has to be removed before the fixture
        // is destroyed; a later test's URL would otherwise call into a dead object.
        Application::SetUrlObserver(nullptr);
        Application::SetUrlOpenMode(UrlOpenMode::Spawn);
    }

    // Names the file the stub writes to, through the environment the child inherits. A number for
    // each case keeps an earlier case's output from passing as the current one's.
    fs::path OutFor(int n) {
        const fs::path out = dir_ / ("out-" + std::to_string(n));
        env_.Set("OSTRELLE_URL_OUT", out.c_str());
        return out;
    }

    ScopedEnv env_;
    const testing_support::TemporaryFolder dir_{"app-url"};
    fs::path bin_;
    std::vector<std::string> observed_;
};

TEST_F(OpenUrlTest, UrlArrivesAsOneArgumentByteForByte) {
    const std::string host = build_config::kStoreWebHost;
    // A file that the touch commands inside some of the URLs would create if a shell ever
    // interpreted them.
    const std::string marker = (dir_ / "ran").string();
    struct Case {
        std::string url, expected;
    };
    const std::vector<Case> cases = {
        {"https://example.com/a'b\"c", ""},
        {"https://example.com/?q=1;touch " + marker, ""},
        {"https://example.com/$(touch " + marker + ")", ""},
        {"http://example.com/`touch " + marker + "`", ""},
        {"https://example.com/a b\nc\td", ""},
        {"https://example.com/|&>x<y*?~", ""},
        {"HTTPS://Example.com/Path", ""},
        {"market://details?id=com.example.app",
         "https://" + host + "/store/apps/details?id=com.example.app"},
        {"Market://details?id=a b;$(c)'", "https://" + host + "/store/apps/details?id=a b;$(c)'"},
        {"market://search?q=pub:Example", "https://" + host + "/store/search?q=pub:Example"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string expected = cases[i].expected.empty() ? cases[i].url : cases[i].expected;
        const fs::path out = OutFor(static_cast<int>(i));
        LogCapture cap;
        ASSERT_TRUE(Application::OpenURL(cases[i].url)) << cases[i].url;
        // The opener is a process of its own, so its files can be read only after it has ended.
        ASSERT_TRUE(Application::WaitForUrlOpeners(std::chrono::seconds(10)));
        EXPECT_EQ(ReadFile(out), expected) << cases[i].url;
        // One argument, even for the URL with a space, a newline and a tab: nothing split it on
        // the way.
        EXPECT_EQ(ReadFile(out.string() + ".argc"), "1") << cases[i].url;
        ASSERT_FALSE(observed_.empty());
        EXPECT_EQ(observed_.back(), expected);
        // The log keeps one line even for a URL holding a newline.
        ASSERT_EQ(cap.lines().size(), 1u);
        EXPECT_EQ(cap.lines()[0].find('\n'), std::string::npos);
    }
    // Checked after all the cases, since any one of them could have created the file.
    EXPECT_FALSE(fs::exists(marker)) << "a shell ran part of a URL";
    // Openers that have ended must also have been reaped, or each opened URL would leave a process
    // entry behind.
    EXPECT_FALSE(HasZombieChild());
}

TEST_F(OpenUrlTest, OtherSchemesAndOptionLikeUrlsAreRefused) {
    const std::vector<std::string> refused = {"-https://example.com",
                                              "--help",
                                              "file:///etc/passwd",
                                              "javascript:alert(1)",
                                              "ftp://example.com/x",
                                              "example.com/no-scheme",
                                              "",
                                              "https:no-slashes",
                                              "https://",
                                              "market://dev?id=1",
                                              " https://example.com",
                                              "data:text/html,hi",
                                              std::string("https://a\0b", 11),
                                              "1http://example.com",
                                              "mailto:a@b.c"};
    const fs::path out = OutFor(0);
    for (const std::string& url : refused) {
        LogCapture cap;
        EXPECT_FALSE(Application::OpenURL(url)) << url;
        EXPECT_TRUE(cap.Contains("Application::OpenURL(): refused")) << url;
    }
    // Gives an opener started by mistake the time to write its file, so that the check for the
    // missing file means something.
    ASSERT_TRUE(Application::WaitForUrlOpeners(std::chrono::seconds(10)));
    EXPECT_FALSE(fs::exists(out)) << "an opener was started";
    // The observer hears of accepted URLs only.
    EXPECT_TRUE(observed_.empty());
}

TEST_F(OpenUrlTest, LogOnlyModeLogsWithoutStartingAnything) {
    const fs::path out = OutFor(0);
    Application::SetUrlOpenMode(UrlOpenMode::LogOnly);
    LogCapture cap;
    // Still counts as opened: the market address is rewritten and the observer is told, as in the
    // other mode; only the child process is left out.
    EXPECT_TRUE(Application::OpenURL("market://details?id=x"));
    ASSERT_TRUE(Application::WaitForUrlOpeners(std::chrono::seconds(10)));
    EXPECT_TRUE(cap.Contains(std::string("Application::OpenURL(): https://") +
                             build_config::kStoreWebHost + "/store/apps/details?id=x"));
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(observed_.size(), 1u);
}

TEST_F(OpenUrlTest, MissingOpenerFailsWithALogLine) {
    // Replaces the whole path with a folder that was never made, so neither the stub nor an
    // installed opener is found.
    env_.Set("PATH", (dir_ / "empty").c_str());
    LogCapture cap;
    // The failure comes back from the call itself, so a caller learns that nothing was started
    // without waiting for openers.
    EXPECT_FALSE(Application::OpenURL("https://example.com"));
    EXPECT_TRUE(cap.Contains("Application::OpenURL(): cannot start xdg-open"));
}

TEST(Application, DirectoriesFollowXdgVariables) {
    ScopedEnv env;
    // An empty path withdraws a chosen folder. Without this, a folder set earlier in the process
    // would win over the variables tested here.
    Application::SetDataDir({});
    Application::SetConfigDir({});
    env.Set("HOME", "/home/someone");
    env.Set("XDG_DATA_HOME", "/xdg/data");
    env.Set("XDG_CONFIG_HOME", "/xdg/config");
    EXPECT_EQ(Application::dataDir(), fs::path("/xdg/data/ostrelle"));
    EXPECT_EQ(Application::configDir(), fs::path("/xdg/config/ostrelle"));
    // Two ways to fall back to the folders under HOME: the variable is absent, or it holds a
    // relative path, which is ignored and not resolved.
    env.Set("XDG_DATA_HOME", nullptr);
    env.Set("XDG_CONFIG_HOME", "relative/is/ignored");
    EXPECT_EQ(Application::dataDir(), fs::path("/home/someone/.local/share/ostrelle"));
    EXPECT_EQ(Application::configDir(), fs::path("/home/someone/.config/ostrelle"));
    Application::SetDataDir("/chosen/data");
    EXPECT_EQ(Application::dataDir(), fs::path("/chosen/data"));
    Application::SetDataDir({});
}

TEST(Application, EnsureDirectoriesMakesPrivateDirectoriesWhateverTheUmask) {
    const testing_support::TemporaryFolder dir("app-dirs");
    Application::SetDataDir(dir / "share" / "data");
    Application::SetConfigDir(dir / "config");
    // With no umask a folder gets exactly the mode asked for, so 0700 below has to come from the
    // code and not from the tester's settings. The old mask is put back before any check, as it
    // applies to the whole process.
    const mode_t old = ::umask(0);
    const bool ok = Application::EnsureDirectories();
    ::umask(old);
    EXPECT_TRUE(ok);
    // "share" was named by no setting; it was created on the way to "share/data" and must be just
    // as private.
    for (const fs::path& p : {dir / "share", dir / "share" / "data", dir / "config"}) {
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0) << p;
        // The mask 07777 also keeps the set-id and sticky bits, so a stray one fails the
        // comparison too.
        EXPECT_EQ(st.st_mode & 07777, 0700u) << p;
    }
    EXPECT_TRUE(Application::EnsureDirectories());  // existing directories are fine

    // A regular file where a parent folder is needed makes creation fail for any user, even one
    // whom permissions don't stop.
    std::ofstream(dir / "file") << "x";
    Application::SetDataDir(dir / "file" / "data");
    LogCapture cap;
    EXPECT_FALSE(Application::EnsureDirectories());
    EXPECT_TRUE(cap.Contains("Application::EnsureDirectories(): cannot create " +
                             (dir / "file" / "data").string()));
    Application::SetDataDir({});
    Application::SetConfigDir({});
}

// Folders that exist already but let others in are made private again at start, once.
TEST(Application, EnsureDirectoriesMakesExistingOpenDirectoriesPrivateAgain) {
    const testing_support::TemporaryFolder dir("app-tighten");
    fs::create_directories(dir / "data");
    fs::create_directories(dir / "config");
    // Set with chmod because the umask cuts down the mode of a newly created folder but does not
    // touch this.
    ASSERT_EQ(::chmod((dir / "data").c_str(), 0777), 0);
    ASSERT_EQ(::chmod((dir / "config").c_str(), 0755), 0);
    Application::SetDataDir(dir / "data");
    Application::SetConfigDir(dir / "config");
    LogCapture cap;
    EXPECT_TRUE(Application::EnsureDirectories());
    // Returns 0 when the folder can't be read, which matches none of the expected modes.
    const auto mode = [](const fs::path& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    };
    EXPECT_EQ(mode(dir / "data"), 0700u);
    EXPECT_EQ(mode(dir / "config"), 0700u);
    // Compares the whole log: one warning for each folder, data before config, each with the mode
    // found.
    EXPECT_EQ(cap.lines(),
              (std::vector<std::string>{
                  "warning: Application::EnsureDirectories(): " + (dir / "data").string() +
                      " was open to other users (mode 0777); made it 0700",
                  "warning: Application::EnsureDirectories(): " + (dir / "config").string() +
                      " was open to other users (mode 0755); made it 0700"}));
    cap.Clear();
    // Both folders are 0700 by now, so there is nothing left to change or to report.
    EXPECT_TRUE(Application::EnsureDirectories());
    EXPECT_TRUE(cap.lines().empty()) << "said once";

    // A shared folder such as /tmp (sticky) is used as it is, never locked.
    fs::create_directories(dir / "shared");
    ASSERT_EQ(::chmod((dir / "shared").c_str(), 01777), 0);
    Application::SetDataDir(dir / "shared");
    EXPECT_TRUE(Application::EnsureDirectories());
    // Still open to everyone with its sticky bit, and the call succeeded without a warning.
    EXPECT_EQ(mode(dir / "shared"), 01777u);
    EXPECT_TRUE(cap.lines().empty());
    Application::SetDataDir({});
    Application::SetConfigDir({});
}

TEST(Application, SystemLanguageFromLocaleVariablesOrOverride) {
    struct Case {
        const char *lcAll, *lcMessages, *lang;
        SystemLanguage expected;
    };
    // The first variable that is set and not empty decides, in the order LC_ALL, LC_MESSAGES,
    // LANG. So {"", "ja_JP", "en_US"} is Japanese, since the empty LC_ALL is passed over, while
    // "C" in LC_ALL gives English although both others say Japanese. "jv_ID" shows that sharing a
    // first letter with "ja" is not enough, and a language that isn't known falls back to English.
    const std::vector<Case> cases = {
        {nullptr, nullptr, "ja_JP.UTF-8", SystemLanguage::Japanese},
        {nullptr, nullptr, "en_US.UTF-8", SystemLanguage::English},
        {"", "ja_JP", "en_US", SystemLanguage::Japanese},
        {"C", "ja_JP", "ja_JP", SystemLanguage::English},
        {"ja", nullptr, "en_US", SystemLanguage::Japanese},
        {nullptr, nullptr, "fr_FR.UTF-8", SystemLanguage::English},
        {nullptr, nullptr, nullptr, SystemLanguage::English},
        {nullptr, nullptr, "jv_ID", SystemLanguage::English},
    };
    ScopedEnv env;
    // An override would hide the variables, so none may be set while the cases run.
    Application::SetSystemLanguageOverride(std::nullopt);
    for (const Case& c : cases) {
        env.Set("LC_ALL", c.lcAll);
        env.Set("LC_MESSAGES", c.lcMessages);
        env.Set("LANG", c.lang);
        EXPECT_EQ(Application::systemLanguage(), c.expected)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
            << (c.lang ? c.lang : "-");
    }
    // The last case left the other two variables unset, so this alone would give Japanese; the
    // English result below comes from the override.
    env.Set("LANG", "ja_JP.UTF-8");
    Application::SetSystemLanguageOverride(SystemLanguage::English);
    EXPECT_EQ(Application::systemLanguage(), SystemLanguage::English);
    Application::SetSystemLanguageOverride(std::nullopt);
    // Pins the number itself, so that reordering the enum's members does not go unnoticed.
    EXPECT_EQ(static_cast<int>(SystemLanguage::Japanese), 22);
}

TEST(Application, QuitIsAFlagTheHostReads) {
    // The flag is static and may have been left set by an earlier test in this process.
    Application::ResetQuit();
    EXPECT_FALSE(Application::quitRequested());
    // Only sets the flag and returns, which is why the test can go on and read it; ending the
    // program is left to whoever reads it.
    Application::Quit();
    EXPECT_TRUE(Application::quitRequested());
    Application::ResetQuit();
    EXPECT_FALSE(Application::quitRequested());
    EXPECT_EQ(Application::platform(), Platform::LinuxPlayer);
}

}  // namespace
}  // namespace engine

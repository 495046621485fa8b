// Runs the program on the shipped assets with one template broken: a piece the app needs
// (the popup, the only way to answer the consent question) cannot be made, so the run stops
// with exit status 1 and a message naming the file, headless and in the desktop window,
// instead of going on with a screen that cannot be used.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "tests/support/program.h"
#include "tests/support/temporary_folder.h"

namespace fs = std::filesystem;

namespace {

struct ProgramRun {
    int status = -1;
    std::string log;
};

ProgramRun Sh(const std::string& cmd) {
    ProgramRun r;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    std::array<char, 512> buf{};
    while (p && fgets(buf.data(), buf.size(), p)) r.log += buf.data();
    const int status = p ? pclose(p) : -1;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class BrokenTemplate : public ::testing::Test {
protected:
    void SetUp() override {
        // The shipped assets, linked, but for a popup template whose first anchored position
        // is an empty list.
        const fs::path shipped = OSTRELLE_SOURCE_ASSETS;
        fs::create_directories(dir / "assets" / "UI");
        for (const auto& e : fs::directory_iterator(shipped))
            if (e.path().filename() != "UI")
                fs::create_directory_symlink(e.path(), dir / "assets" / e.path().filename());
        for (const auto& e : fs::directory_iterator(shipped / "UI"))
            if (e.path().filename() != "PopupUI.json")
                fs::create_symlink(e.path(), dir / "assets" / "UI" / e.path().filename());
        std::ifstream in(shipped / "UI" / "PopupUI.json");
        std::stringstream text;
        text << in.rdbuf();
        const std::string broken =
            std::regex_replace(text.str(), std::regex(R"("anchoredPosition": \[[^\]]*\])"),
                               "\"anchoredPosition\": []", std::regex_constants::format_first_only);
        ASSERT_NE(broken, text.str());
        std::ofstream(dir / "assets" / "UI" / "PopupUI.json") << broken;
    }
    std::string Args() const {
        return " --assets " + (dir / "assets").string() + " --data-dir " + (dir / "d").string() +
               " --config-dir " + (dir / "c").string() + " --camera synthetic --lang en";
    }
    static void ExpectTheFailureNamed(const ProgramRun& run) {
        EXPECT_EQ(run.status, 1) << run.log;
        EXPECT_NE(run.log.find("GlobalScript::CreatePreset(): the template 'UI/PopupUI' cannot be "
                               "loaded: "),
                  std::string::npos)
            << run.log;
        EXPECT_NE(run.log.find("PopupUI.json: /children/"), std::string::npos)
            << "the file and the path of the fault\n"
            << run.log;
        EXPECT_NE(run.log.find("ostrelle: a data file the application needs could not be loaded"),
                  std::string::npos)
            << run.log;
    }
    const testing_support::TemporaryFolder dir{"broken"};
};

TEST_F(BrokenTemplate, AHeadlessRunStopsWithStatusOne) {
    // Without the fault this run would go on for all its frames and exit 0.
    const ProgramRun run =
        Sh(testing_support::OstrelleBinary() + " --headless --frames 600" + Args());
    ExpectTheFailureNamed(run);
    EXPECT_EQ(run.log.find("[frame 600]"), std::string::npos) << "it stops at once";
}

TEST_F(BrokenTemplate, TheDesktopWindowClosesWithStatusOne) {
    if (Sh("command -v Xvfb").log.empty()) GTEST_SKIP() << "Xvfb is not installed";
    // A display of its own; the program must end by itself (the bound only stops a hang).
    const std::string display = (dir / "display").string();
    const ProgramRun xvfb = Sh("Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>" +
                               display + " >/dev/null 2>&1 & echo $!");
    const int pid = std::stoi(xvfb.log);
    auto written = [&] {
        std::error_code ec;
        return fs::file_size(display, ec) > 0 && !ec;
    };
    for (int i = 0; i < 100 && !written(); ++i) Sh("sleep 0.1");
    std::ifstream in(display);
    int number = -1;
    in >> number;
    ASSERT_GE(number, 0);
    const ProgramRun run =
        Sh("DISPLAY=:" + std::to_string(number) + " SDL_AUDIODRIVER=dummy timeout 60 " +
           testing_support::OstrelleBinary() + Args());
    Sh("kill " + std::to_string(pid));
    ExpectTheFailureNamed(run);
}

}  // namespace

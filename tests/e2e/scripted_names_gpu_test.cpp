// Runs the program headless on the scripts of tools/ that users and the README rely on, in
// both languages: scripts/run's demo (the consent question answered, the home screen, the
// camera screen and a shot) and a click on every object name the README lists for scripts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program.h"
#include "tests/support/temporary_folder.h"

namespace fs = std::filesystem;

namespace {

using testing_support::ProgramRun;
using testing_support::RunProgram;

class ScriptedNames : public ::testing::Test {
protected:
    ProgramRun Run(const std::string& script, const std::string& lang) {
        const fs::path tools = fs::path(OSTRELLE_SOURCE_ASSETS).parent_path() / "tools";
        const fs::path run = dir / lang;
        return RunProgram("--headless --camera synthetic --lang " + lang + " --data-dir " +
                          (run / "data").string() + " --config-dir " + (run / "config").string() +
                          " --out " + (run / "shots").string() + " --script " +
                          (tools / script).string());
    }
    static int Count(const std::string& log, const std::string& needle) {
        int n = 0;
        for (size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1))
            ++n;
        return n;
    }
    const testing_support::TemporaryFolder dir{"names"};
};

TEST_F(ScriptedNames, TheDemoShowsTheHomeScreenAnsweredAndTheCameraScreen) {
    for (const char* lang : {"en", "ja"}) {
        SCOPED_TRACE(lang);
        const ProgramRun run = Run("demo.jsonl", lang);
        // A click that missed (the consent popup still in the way of the start button, no
        // camera screen for the shot) stops the run with status 1.
        ASSERT_EQ(run.status, 0) << run.log;
        EXPECT_EQ(run.log.find("error"), std::string::npos) << run.log;
        for (const char* shot : {"01_home.png", "02_camera.png", "03_camera_shot.png"})
            EXPECT_GT(fs::file_size(dir / lang / "shots" / shot), 1000u) << shot;
    }
}

TEST_F(ScriptedNames, EveryListedNameCanBeClickedOnItsScreen) {
    for (const char* lang : {"en", "ja"}) {
        SCOPED_TRACE(lang);
        const ProgramRun run = Run("click_every_name.jsonl", lang);
        ASSERT_EQ(run.status, 0) << run.log;
        EXPECT_EQ(run.log.find("error"), std::string::npos) << run.log;
        // The privacy page (DetailButton) and the four app buttons' store pages.
        EXPECT_EQ(Count(run.log, "Application::OpenURL()"), 5) << run.log;
        // QuitOkButton ended the run before the script's screenshot after it.
        EXPECT_FALSE(fs::exists(dir / lang / "shots" / "after_quit.png"));
        // ShareButton wrote the picture.
        std::vector<fs::path> pictures;
        for (const auto& e : fs::directory_iterator(dir / lang / "data"))
            if (e.path().extension() == ".png") pictures.push_back(e.path());
        EXPECT_EQ(pictures.size(), 1u);
    }
}

}  // namespace

// Runs the program headless through the home screen's first start: the consent question,
// a language switch, the quit confirmation and the start button, and checks what it leaves
// behind: the screenshots, the saved settings and the camera scene.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/core/encryption_tips.h"
#include "app/core/local_save_data_json.h"
#include "tests/support/program.h"
#include "tests/support/temporary_folder.h"

namespace fs = std::filesystem;

namespace {

using testing_support::ProgramRun;
using testing_support::ReadFile;
using testing_support::RunProgram;

/// The program under test (OSTRELLE_BINARY, else the one this build made).
fs::path ProgramPath() {
    return testing_support::OstrelleBinary();
}

class HomeFlow : public ::testing::Test {
protected:
    void TearDown() override { EncryptionTips::SetKeyFile({}); }
    // Kept when OSTRELLE_E2E_KEEP is set, to look at the screenshots.
    const testing_support::TemporaryFolder dir{"e2e"};
};

TEST_F(HomeFlow, FirstStartAnswerSwitchLanguageQuitDialogAndStart) {
    ASSERT_TRUE(fs::exists(ProgramPath())) << "no program at " << ProgramPath();
    const fs::path script =
        fs::path(OSTRELLE_SOURCE_ASSETS).parent_path() / "tools" / "home_flow.jsonl";
    const ProgramRun run =
        RunProgram("--headless --lang en --size 720x1280 --data-dir " + (dir / "data").string() +
                   " --config-dir " + (dir / "config").string() + " --out " +
                   (dir / "shots").string() + " --script " + script.string());
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_EQ(run.log.find("error"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("cannot be loaded"), std::string::npos) << "every template loads\n"
                                                                   << run.log;

    for (const char* shot : {"01_consent_question.png", "02_answered.png", "03_japanese.png",
                             "04_quit_open.png", "05_quit_closed.png", "06_camera_scene.png"}) {
        SCOPED_TRACE(shot);
        EXPECT_GT(fs::file_size(dir / "shots" / shot), 1000u);
    }

    // The start-up banner was not personalised; the one after the answer is.
    const auto first = run.log.find("loads a request {npa=1}");
    const auto second = run.log.find("loads a request {}");
    EXPECT_NE(first, std::string::npos) << run.log;
    EXPECT_NE(second, std::string::npos) << run.log;
    EXPECT_LT(first, second);

    // The store entry decrypts, with the run's own key, to what the screen showed.
    EncryptionTips::SetKeyFile(dir / "config" / "codec-key.xml");
    const auto prefs = nlohmann::json::parse(ReadFile(dir / "data" / "prefs.json"), nullptr, false);
    ASSERT_TRUE(prefs.is_object() && prefs.contains("LocalSaveData"));
    const auto text = EncryptionTips::DecryptBigData(prefs["LocalSaveData"].get<std::string>());
    ASSERT_TRUE(text.has_value());
    const auto record = DeserializeLocalSaveData(*text);
    ASSERT_TRUE(record.has_value()) << *text;
    EXPECT_EQ(record->Language, TextLanguage::Japanese);
    EXPECT_FALSE(record->AdsConsentFirstFlag);
    EXPECT_TRUE(record->AdsConsentIsPersonalized);
    EXPECT_TRUE(record->Options.IsNear);
    EXPECT_FLOAT_EQ(record->Options.MtDistance, 5);
    EXPECT_FALSE(record->Options.IsFrontCamera);
    // The last click of the script found the camera scene's view: a failed click exits 1.
}

// A script that ends on a click, without a quit: the run goes on past it, so the answer the
// click gives is saved (it is saved two frames after the click).
TEST_F(HomeFlow, AScriptWithoutAQuitEndsAfterItsLastEventTookEffect) {
    std::ofstream(dir / "ok.jsonl") << "{\"frame\": 5, \"click\": \"OkButton\"}\n";
    const ProgramRun run =
        RunProgram("--headless --data-dir " + (dir / "data").string() + " --config-dir " +
                   (dir / "config").string() + " --script " + (dir / "ok.jsonl").string());
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_NE(run.log.find("has no quit; the run ends one second after its last event, at "
                           "frame 65"),
              std::string::npos)
        << run.log;
    const auto prefs = nlohmann::json::parse(ReadFile(dir / "data" / "prefs.json"), nullptr, false);
    EXPECT_TRUE(prefs.is_object() && prefs.contains("LocalSaveData")) << run.log;
}

}  // namespace

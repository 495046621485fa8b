// Shared pieces of the dialog tests: a host with the application object made from the real
// templates, and a sound-effect controller that records the ids it is asked to play.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/audio/se_control.h"
#include "app/core/global_script.h"
#include "app/ui/dialogs/popup_ui.h"
#include "app/ui/dialogs/quit_popup_ui.h"
#include "engine/audio/audio_source.h"
#include "engine/platform/application.h"
#include "tests/support/test_host.h"

namespace dialog_tests {

/// Records every id that reaches clip lookup, that is every Play call that got past the
/// enable checks.
class RecordingSE : public SEControl {
public:
    std::shared_ptr<engine::AudioClip> GetAudioClipOfSeType(int target) override {
        played.push_back(target);
        return SEControl::GetAudioClipOfSeType(target);
    }
    std::vector<int> played;
};

/// A world with the application object (and so the popup and the quit confirmation from
/// their templates) and a recording sound-effect controller in place of the real one.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Application::SetSystemLanguageOverride(engine::SystemLanguage::English);
        host = std::make_unique<testing_support::TestHost>();
        host->MakeObject("Scene Root");
        global = GlobalScript::Instance();
        popup = global->Popup;
        quit = global->QuitPopup;
        engine::SceneObject* seObject = host->MakeObject("Recording SE");
        seObject->AddComponent<engine::AudioSource>();
        se = seObject->AddComponent<RecordingSE>();
        global->SE = se;
    }
    void TearDown() override {
        host.reset();
        engine::Application::SetSystemLanguageOverride(std::nullopt);
        engine::Application::SetUrlObserver(nullptr);
    }

    std::vector<int>& played() { return se->played; }

    /// Taps the centre of the active object of that name and runs the two frames of the tap.
    bool TapOn(const std::string& name) {
        if (!host->Click(name)) return false;
        host->Step(2);
        return true;
    }

    std::unique_ptr<testing_support::TestHost> host;
    GlobalScript* global = nullptr;
    PopupUI* popup = nullptr;
    QuitPopupUI* quit = nullptr;
    RecordingSE* se = nullptr;
};

}  // namespace dialog_tests

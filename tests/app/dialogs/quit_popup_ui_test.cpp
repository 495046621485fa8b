/*
 * Checks the quit confirmation through the back key and its two buttons. The back key opens the
 * closed dialog with the Return sound and closes the open one with Discard; Cancel closes it too,
 * and OK asks the application to quit without a sound. The dialog works independently of PopupUI,
 * so it also has to open and take taps above a popup that is showing.
 */
#include "app/ui/dialogs/quit_popup_ui.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/platform/application.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "tests/app/dialogs/dialog_test_support.h"

namespace dialog_tests {
namespace {

constexpr int kDiscard = SEControl::SeBaseType::Discard;
constexpr int kReturn = SEControl::SeBaseType::Return;

class QuitPopupTest : public DialogTest {
protected:
    bool Open() const { return quit->group->activeSelf(); }
    // Runs a single frame with the key down. A second Back needs a frame in between, so that the
    // key is released and counts as a new press.
    void Back() {
        host->PressBack();
        host->Step();
    }
    // Returns void because ASSERT_NE requires it; a failed assert leaves this helper, not the
    // calling test.
    void PressButton(const char* name) {
        engine::SceneObject* object = engine::SceneObject::Find(name);
        ASSERT_NE(object, nullptr) << name;
        object->GetComponent<engine::Button>()->Press();
    }
};

TEST_F(QuitPopupTest, BackOpensAndBackAgainCloses) {
    ASSERT_FALSE(Open());
    Back();
    EXPECT_TRUE(Open());
    host->Step(5);
    EXPECT_TRUE(Open());  // stays open without a key
    Back();
    EXPECT_FALSE(Open());
    EXPECT_EQ(played(), (std::vector<int>{kReturn, kDiscard}));
    EXPECT_FALSE(engine::Application::quitRequested());
}

TEST_F(QuitPopupTest, CancelButtonClosesWithTheDiscardSound) {
    Back();
    played().clear();
    PressButton("QuitCancelButton");
    EXPECT_FALSE(Open());
    EXPECT_EQ(played(), (std::vector<int>{kDiscard}));
    EXPECT_FALSE(engine::Application::quitRequested());
}

TEST_F(QuitPopupTest, ConfirmButtonQuitsWithoutASound) {
    Back();
    played().clear();
    PressButton("QuitOkButton");
    EXPECT_TRUE(engine::Application::quitRequested());
    EXPECT_TRUE(played().empty());
}

TEST_F(QuitPopupTest, BackStillWorksWhileThePopupShowsAQuestion) {
    popup->Show(PopupUI::ButtonType::OkBackDetailButton, "Q", "?", nullptr, nullptr, nullptr);
    host->Step(30);
    Back();
    EXPECT_TRUE(Open());
    EXPECT_TRUE(popup->IsShow());  // the popup has no back handling of its own
    PressButton("QuitOkButton");
    EXPECT_TRUE(engine::Application::quitRequested());
}

TEST_F(QuitPopupTest, WorksWithoutASoundController) {
    global->SE = nullptr;
    Back();
    EXPECT_TRUE(Open());
    host->Step();  // the key is released
    Back();
    EXPECT_FALSE(Open());
    EXPECT_TRUE(played().empty());
}

TEST_F(QuitPopupTest, TappingQuitOverTheOpenPopupQuits) {
    host->MakeObject("EventSystem")->AddComponent<engine::EventSystem>();
    popup->Show(PopupUI::ButtonType::OkBackButton, "Q", "?", nullptr, nullptr, nullptr);
    host->Step(30);
    Back();
    // Releases the back key before the tap, which takes two frames of its own.
    host->Step();
    ASSERT_TRUE(TapOn("QuitCancelButton"));
    EXPECT_FALSE(Open());
    Back();
    host->Step();
    ASSERT_TRUE(TapOn("QuitOkButton"));
    EXPECT_TRUE(engine::Application::quitRequested());
}

}  // namespace
}  // namespace dialog_tests

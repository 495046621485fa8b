// The shipped dialog templates load without errors, carry what their code expects, and
// their fixed texts fit their labels in both languages.
#include <gtest/gtest.h>

#include <string>

#include "app/audio/se_control.h"
#include "app/localisation/choose_id_text_langauge.h"
#include "app/ui/children_mul_color_ui.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "tests/app/dialogs/dialog_test_support.h"

namespace dialog_tests {
namespace {

// Adds nothing to DialogTest, whose popup, quit and global members the tests use. The separate
// name keeps these one-off checks apart from the suite below, which runs once per language.
class DialogTemplates : public DialogTest {};

TEST_F(DialogTemplates, LoadWithoutErrors) {
    for (const char* path : {"UI/PopupUI", "UI/QuitPopupUI", "SE Control"}) {
        // Declared inside the loop so that one template's message cannot carry over and fail the
        // check of the next.
        std::string error;
        EXPECT_NE(engine::Resources::LoadTemplate(path, &error), nullptr) << path << ": " << error;
        EXPECT_EQ(error, "") << path;
    }
}

TEST_F(DialogTemplates, PopupHasEveryReferenceAndStartsHidden) {
    ASSERT_NE(popup, nullptr);
    // The list holds the addresses of the references, so an unset one stops the test at
    // ASSERT_TRUE before it is dereferenced. activeSelf is asked of each object itself: a panel
    // left on inside a hidden group would still fail.
    for (const engine::Ref<engine::SceneObject>* field :
         {&popup->GroupPanel, &popup->WindowPanel, &popup->MessagePanel, &popup->OkPanel,
          &popup->BackPanel, &popup->OkBackPanel, &popup->OkBackDetailPanel, &popup->LoadingObject,
          &popup->fadePanel}) {
        ASSERT_TRUE(*field);
        EXPECT_FALSE((*field)->activeSelf()) << (*field)->name();
    }
    ASSERT_TRUE(popup->CaptionObject);
    EXPECT_NE(popup->CaptionObject->GetComponent<engine::Text>(), nullptr);
    ASSERT_TRUE(popup->animationRect);
    EXPECT_NE(popup->GroupPanel->GetComponent<ChildrenMulColorUI>(), nullptr);
    EXPECT_NE(popup->fadePanel->GetComponent<engine::Image>(), nullptr);
    for (engine::SceneObject* panel :
         {popup->MessagePanel.Get(), popup->OkPanel.Get(), popup->BackPanel.Get(),
          popup->OkBackPanel.Get(), popup->OkBackDetailPanel.Get()}) {
        // DialogTextFit::Body looks up the same child name and uses the result directly, so
        // renaming "Body Text" in a template has to be matched in both places.
        engine::SceneObject* body = panel->FindChild("Body Text");
        ASSERT_NE(body, nullptr) << panel->name();
        EXPECT_NE(body->GetComponent<engine::Text>(), nullptr) << panel->name();
    }
}

TEST_F(DialogTemplates, QuitConfirmationDrawsAboveThePopupAndStartsClosed) {
    ASSERT_NE(quit, nullptr);
    EXPECT_TRUE(quit->sceneObject()->activeSelf());
    ASSERT_TRUE(quit->group);
    // Closed means that the group is off while the root stays on, which is why the two flags are
    // checked separately.
    EXPECT_FALSE(quit->group->activeSelf());
    // The canvas sits above the group, so that it stays fitted while the group is closed.
    auto* quitCanvas = quit->group->GetComponentInParent<engine::Canvas>();
    auto* popupCanvas = popup->sceneObject()->GetComponentInParent<engine::Canvas>();
    ASSERT_NE(quitCanvas, nullptr);
    ASSERT_NE(popupCanvas, nullptr);
    EXPECT_GT(quitCanvas->sortingOrder, popupCanvas->sortingOrder);
}

TEST_F(DialogTemplates, SoundControlHasItsSixClipsAndOneSource) {
    engine::SceneObject* prototype = engine::Resources::LoadTemplate("SE Control");
    ASSERT_NE(prototype, nullptr);
    EXPECT_EQ(prototype->GetComponents<engine::AudioSource>().size(), 1u);
    auto* control = prototype->GetComponent<SEControl>();
    ASSERT_NE(control, nullptr);
    // The ids have a hole: 0 to 3 and 6 to 7 make the six clips, and 4 and 5 must answer null
    // instead of some neighbour's clip.
    for (int id : {0, 1, 2, 3, 6, 7}) EXPECT_NE(control->GetAudioClipOfSeType(id), nullptr) << id;
    for (int id : {4, 5}) EXPECT_EQ(control->GetAudioClipOfSeType(id), nullptr) << id;
}

class DialogTextFit : public DialogTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        // The base goes first because global is used right after it. The consent helper keeps a
        // language of its own and is told separately, with 22 in the Japanese run and 10 in the
        // English one.
        DialogTest::SetUp();
        global->Language = GetParam() ? TextLanguage::Japanese : TextLanguage::English;
        GlobalScript::ChangeLanguage();
        global->AdsConsent.ChangeLanguage(GetParam() ? 22 : 10);
    }
    /// The label's text fits its rect: wrapped height within the rect's height.
    static void ExpectFits(engine::Text* label) {
        // A failed ASSERT leaves this helper but not the calling test, so the labels after a
        // missing one are still measured.
        ASSERT_NE(label, nullptr);
        const engine::Rect r = label->rectTransform()->rect();
        EXPECT_LE(label->preferredHeight(), r.height)
            << label->objectName() << ": \"" << label->text() << "\"";
    }
    engine::Text* Caption() const { return popup->CaptionObject->GetComponent<engine::Text>(); }
    engine::Text* Body(engine::SceneObject* panel) const {
        return panel->FindChild("Body Text")->GetComponent<engine::Text>();
    }
    void ShowConsentMessage(PopupUI::ButtonType type, const std::string& caption,
                            const std::string& body) {
        popup->Show(type, caption, body, nullptr, nullptr, nullptr);
        // Runs the showing step directly, with no host step in between, so that the labels can be
        // measured as soon as this returns.
        popup->ShowRoutin();
    }
};

TEST_P(DialogTextFit, ConsentTextsFitTheirLabels) {
    const AdsConsentHelper& consent = global->AdsConsent;
    // The button type decides which panel's body is measured. The caption label is shared by all
    // three messages, so it has to be measured before the next one replaces its text.
    ShowConsentMessage(PopupUI::ButtonType::OkBackDetailButton, consent.ChooseTitleText(),
                       consent.ChooseBodyText());
    ExpectFits(Caption());
    ExpectFits(Body(popup->OkBackDetailPanel));
    ShowConsentMessage(PopupUI::ButtonType::OkBackButton, consent.ConfirmTitleText(),
                       consent.ConfirmBodyText());
    ExpectFits(Caption());
    ExpectFits(Body(popup->OkBackPanel));
    ShowConsentMessage(PopupUI::ButtonType::OkButton, global->GetMessage("Share.Error"),
                       global->GetMessage("Share.Failed"));
    ExpectFits(Caption());
    ExpectFits(Body(popup->OkPanel));
}

TEST_P(DialogTextFit, FixedLabelsAreLocalisedAndStayOnOneLine) {
    int labels = 0;
    for (engine::SceneObject* root : {popup->sceneObject(), quit->sceneObject()})
        for (auto* localised : root->GetComponentsInChildren<ChooseIdTextLangauge>(true)) {
            auto* label = localised->GetComponent<engine::Text>();
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), global->GetMessage(localised->idText));
            // The equality above would also hold if GetMessage handed the id back for an unknown
            // key, so the text must differ from the id as well.
            EXPECT_NE(label->text(), localised->idText) << "missing from the catalogue";
            const float width = label->rectTransform()->rect().width;
            // Button labels keep clear of the rounded ends.
            if (localised->idText != "Quit.Message") {
                // A label 200 units wide may hold 168 units of text. The quit message is exempt
                // because it may wrap, and only its height is checked.
                EXPECT_LE(label->preferredWidth(), width - 32) << label->text();
            }
            ExpectFits(label);
            ++labels;
        }
    // Ten in all. The count also fails when the search finds nothing, where the loop alone would
    // pass; a new localised label has to be added to the sum.
    EXPECT_EQ(labels, 3 + 3 + 1 + 3);  // OK x3, Back x3, Details; quit message, cancel, quit
}

INSTANTIATE_TEST_SUITE_P(Languages, DialogTextFit, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Japanese" : "English"; });

}  // namespace
}  // namespace dialog_tests

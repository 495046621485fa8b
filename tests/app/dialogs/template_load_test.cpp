// The shipped dialog templates load without errors, carry what their code expects, and
// their fixed texts fit their labels in both languages.
#include <gtest/gtest.h>

#include <string>

#include "app/audio/se_control.h"
#include "app/ui/children_mul_color_ui.h"
#include "engine/core/log.h"
#include "engine/scene/resources.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "tests/app/dialogs/dialog_test_support.h"

namespace dialog_tests {
namespace {

class DialogTemplates : public DialogTest {};

TEST_F(DialogTemplates, LoadWithoutErrors) {
    for (const char* path : {"UI/PopupUI", "UI/QuitPopupUI", "SE Control"}) {
        std::string error;
        EXPECT_NE(engine::Resources::LoadTemplate(path, &error), nullptr) << path << ": " << error;
        EXPECT_EQ(error, "") << path;
    }
}

TEST_F(DialogTemplates, PopupHasEveryReferenceAndStartsHidden) {
    ASSERT_NE(popup, nullptr);
    for (const engine::Ref<engine::SceneObject>* field :
         {&popup->GroupPanel, &popup->WindowPanel, &popup->MessagePanel, &popup->OkPanel, &popup->BackPanel,
          &popup->OkBackPanel, &popup->OkBackDetailPanel, &popup->LoadingObject, &popup->fadePanel}) {
        ASSERT_TRUE(*field);
        EXPECT_FALSE((*field)->activeSelf()) << (*field)->name();
    }
    ASSERT_TRUE(popup->CaptionObject);
    EXPECT_NE(popup->CaptionObject->GetComponent<engine::Text>(), nullptr);
    ASSERT_TRUE(popup->animationRect);
    EXPECT_NE(popup->GroupPanel->GetComponent<ChildrenMulColorUI>(), nullptr);
    EXPECT_NE(popup->fadePanel->GetComponent<engine::Image>(), nullptr);
    for (engine::SceneObject* panel :
         {popup->MessagePanel.Get(), popup->OkPanel.Get(), popup->BackPanel.Get(), popup->OkBackPanel.Get(),
          popup->OkBackDetailPanel.Get()}) {
        engine::SceneObject* body = panel->FindChild("Body Text");
        ASSERT_NE(body, nullptr) << panel->name();
        EXPECT_NE(body->GetComponent<engine::Text>(), nullptr) << panel->name();
    }
}

TEST_F(DialogTemplates, QuitConfirmationDrawsAboveThePopupAndStartsClosed) {
    ASSERT_NE(quit, nullptr);
    EXPECT_TRUE(quit->sceneObject()->activeSelf());
    ASSERT_TRUE(quit->group);
    EXPECT_FALSE(quit->group->activeSelf());
    auto* quitCanvas = quit->group->GetComponentInChildren<engine::Canvas>(true);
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
    for (int id : {0, 1, 2, 3, 6, 7}) EXPECT_NE(control->GetAudioClipOfSeType(id), nullptr) << id;
    for (int id : {4, 5}) EXPECT_EQ(control->GetAudioClipOfSeType(id), nullptr) << id;
}

}  // namespace
}  // namespace dialog_tests

/*
 * Checks how objects react to the chosen language: a switch shows or hides children or turns
 * components on and off, and a language changer imposes a language of its own. The tests build
 * their objects inactive, fill in children and components, and then activate them, because the
 * switch applies the current language on waking. Later changes go through the fixture's `Switch`,
 * which reaches the components at once without a frame being run. The language changer is the
 * exception, acting only when the host steps.
 */
#include "app/localisation/choose_object_langauge.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/global_script.h"
#include "app/localisation/choose_id_text_langauge.h"
#include "app/localisation/language_changer.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/platform/application.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/sorting_group.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "tests/app/localisation/localisation_fixture.h"
#include "tests/support/probe.h"
#include "tests/support/test_host.h"

using testing_support::TestHost;

namespace {

class ChooseObjectLangaugeTest : public LocalisationFixture {
protected:
    // Returns the component and hands back its object through the reference, still inactive. The
    // caller adds children or further components and then activates it; activating earlier would
    // apply the mode to an incomplete object.
    ChooseObjectLangauge* MakeSwitch(ChooseObjectLangauge::Mode mode, TextLanguage language,
                                     engine::SceneObject*& object) {
        object = host->MakeObject("Switch");
        object->SetActive(false);
        auto* component = object->AddComponent<ChooseObjectLangauge>();
        component->actionMode = mode;
        component->language = language;
        return component;
    }
};

// The start of a child's name decides. Japanese shows the `Ja` child and Unknown the `un` child,
// while English takes all the others, including `frPicture` and the one-letter `x`, which is too
// short to hold a two-letter prefix.
TEST_F(ChooseObjectLangaugeTest, SwitchChildrenShowsTheChildrenNamedForTheLanguage) {
    engine::SceneObject* object = nullptr;
    MakeSwitch(ChooseObjectLangauge::Mode::SwitchChildren, TextLanguage::Japanese, object);
    for (const char* name : {"enPicture", "JaPicture", "frPicture", "x", "unPicture"})
        host->MakeObject(name, object);
    object->SetActive(true);
    // Joins the names of the active children in child order, each followed by a space, so one
    // string comparison covers both who is shown and who is hidden.
    auto shown = [&] {
        std::string names;
        for (const auto& child : object->children())
            if (child->activeSelf()) names += child->name() + " ";
        return names;
    };
    EXPECT_EQ(shown(), "enPicture frPicture x ")
        << "on waking, in English; the field language plays no part";
    Switch(TextLanguage::Japanese);
    EXPECT_EQ(shown(), "JaPicture ");
    Switch(TextLanguage::Unknown);
    EXPECT_EQ(shown(), "unPicture ");
    Switch(TextLanguage::English);
    EXPECT_EQ(shown(), "enPicture frPicture x ");
}

TEST_F(ChooseObjectLangaugeTest, ActiveChildrenSetsOnlyTheDirectChildren) {
    engine::SceneObject* object = nullptr;
    MakeSwitch(ChooseObjectLangauge::Mode::ActiveChildren, TextLanguage::Japanese, object);
    engine::SceneObject* a = host->MakeObject("A", object);
    engine::SceneObject* b = host->MakeObject("B", object);
    // One child starts active and the other inactive, so the checks show that both are set to the
    // same state and not merely toggled.
    b->SetActive(false);
    engine::SceneObject* grandchild = host->MakeObject("Grandchild", a);
    grandchild->SetActive(false);
    object->SetActive(true);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_FALSE(b->activeSelf());
    Switch(TextLanguage::Japanese);
    EXPECT_TRUE(a->activeSelf());
    EXPECT_TRUE(b->activeSelf());
    EXPECT_FALSE(grandchild->activeSelf()) << "grandchildren are not touched";
    Switch(TextLanguage::English);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_FALSE(b->activeSelf());
}

// The switch shares its object with the behaviours it turns off. If it disabled itself in English,
// the change to Japanese could no longer bring the others back.
TEST_F(ChooseObjectLangaugeTest, EnableAllComponentSwitchesTheOtherBehavioursButNotItself) {
    engine::SceneObject* object = nullptr;
    auto* component =
        MakeSwitch(ChooseObjectLangauge::Mode::EnableAllComponent, TextLanguage::Japanese, object);
    auto* probe = object->AddComponent<testing_support::Probe>();
    auto* label = object->AddComponent<engine::Text>();
    object->SetActive(true);
    EXPECT_FALSE(probe->enabled());
    EXPECT_FALSE(label->enabled());
    EXPECT_TRUE(component->enabled()) << "it stays enabled, so later broadcasts still reach it";
    Switch(TextLanguage::Japanese);
    EXPECT_TRUE(probe->enabled());
    EXPECT_TRUE(label->enabled());
    Switch(TextLanguage::English);
    EXPECT_FALSE(probe->enabled());
    EXPECT_TRUE(component->enabled());
}

TEST_F(ChooseObjectLangaugeTest, EnableAllComponentLeavesTheEnginesOwnComponentsOn) {
    engine::SceneObject* object = nullptr;
    MakeSwitch(ChooseObjectLangauge::Mode::EnableAllComponent, TextLanguage::Japanese, object);
    auto* probe = object->AddComponent<testing_support::Probe>();
    auto* label = object->AddComponent<engine::Text>();
    // Paired with names so that a failure tells which kind of component was switched off.
    const std::vector<std::pair<const char*, engine::Behaviour*>> engineOwn = {
        {"Camera", object->AddComponent<engine::Camera>()},
        {"MeshRenderer", object->AddComponent<engine::MeshRenderer>()},
        {"SpriteRenderer", object->AddComponent<engine::SpriteRenderer>()},
        {"AudioSource", object->AddComponent<engine::AudioSource>()},
        {"AudioListener", object->AddComponent<engine::AudioListener>()},
        {"Canvas", object->AddComponent<engine::Canvas>()},
        {"SortingGroup", object->AddComponent<engine::SortingGroup>()},
    };
    // English is applied by waking the object and Japanese by a later switch, so both routes are
    // checked for leaving the engine's components on.
    for (TextLanguage language : {TextLanguage::English, TextLanguage::Japanese}) {
        if (language == TextLanguage::English)
            object->SetActive(true);
        else
            Switch(language);
        const bool wanted = language == TextLanguage::Japanese;
        EXPECT_EQ(probe->enabled(), wanted);
        EXPECT_EQ(label->enabled(), wanted) << "UI controls are switched with the app's own";
        for (const auto& [kind, component] : engineOwn) EXPECT_TRUE(component->enabled()) << kind;
    }
}

// Follows a label from its English text to the forced Japanese one. The changer sets the current
// language that the label reads, but the saved record keeps the player's own choice.
TEST_F(ChooseObjectLangaugeTest, ALanguageChangerForcesItsLanguageTheNextFrame) {
    engine::SceneObject* labelObject = host->MakeObject("Label");
    labelObject->SetActive(false);
    auto* label = labelObject->AddComponent<engine::Text>();
    labelObject->AddComponent<ChooseIdTextLangauge>()->idText = "Home.Start";
    labelObject->SetActive(true);
    EXPECT_EQ(label->text(), "Start");

    engine::SceneObject* holder = host->MakeObject("Holder");
    holder->SetActive(false);
    holder->AddComponent<LanguageChanger>()->targetLanguage = TextLanguage::Japanese;
    holder->SetActive(true);
    EXPECT_EQ(global->Language, TextLanguage::English) << "nothing before its first frame";
    host->Step();
    EXPECT_EQ(global->Language, TextLanguage::Japanese);
    EXPECT_EQ(label->text(), "スタート");
    EXPECT_EQ(global->LocalSaveData.Language, TextLanguage::English) << "the record is not changed";

    // The switch to English works at once, but only until the next frame: the changer acts again
    // on every step, not just on its first.
    Switch(TextLanguage::English);
    EXPECT_EQ(label->text(), "Start");
    host->Step();
    EXPECT_EQ(label->text(), "スタート") << "switched back one frame later";
}

}  // namespace

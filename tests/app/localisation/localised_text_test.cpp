/*
 * Exercises the components that fill text labels from tagged strings or catalogue ids, choose a
 * font set by style and language, and show one panel per language. A typical case makes a label
 * object inactive, sets the component's fields, wakes it, then switches the language and reads the
 * label back. The language sits in the GlobalScript object held by the fixture, and a label is
 * filled on two occasions: when it wakes and when a broadcast runs. Several cases set the language
 * without a broadcast, so that waking alone must account for the result.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/global_script.h"
#include "app/localisation/choose_ex_id_text_langauge.h"
#include "app/localisation/choose_ex_id_text_mesh_langauge.h"
#include "app/localisation/choose_ex_text_langauge.h"
#include "app/localisation/choose_ex_text_mesh_langauge.h"
#include "app/localisation/choose_id_text_langauge.h"
#include "app/localisation/choose_id_text_mesh_langauge.h"
#include "app/localisation/choose_langauge_mesh_font.h"
#include "app/localisation/choose_object_langauge.h"
#include "app/localisation/choose_text_langauge.h"
#include "app/localisation/choose_text_mesh_langauge.h"
#include "engine/core/instantiate.h"
#include "engine/core/resources.h"
#include "engine/platform/application.h"
#include "engine/render/material.h"
#include "engine/text/font_asset.h"
#include "engine/ui/mesh_text.h"
#include "engine/ui/text.h"
#include "tests/app/localisation/localisation_fixture.h"
#include "tests/support/test_host.h"

using testing_support::TestHost;

namespace {

class LocalisedTextTest : public LocalisationFixture {
protected:
    // A label object made inactive, so the component's fields are in place when it wakes.
    template <class Label, class Kind>
    std::pair<Label*, Kind*> MakeLabel(engine::SceneObject* parent = nullptr) {
        engine::SceneObject* object = host->MakeObject("Label", parent);
        object->SetActive(false);
        // The braces evaluate from left to right, so the label is already on the object when the
        // localising component is added beside it.
        return {object->AddComponent<Label>(), object->AddComponent<Kind>()};
    }
};

// One row holds the tagged entries and the text a label must show in each language. The text
// "direct" is the fallback set by CheckTaggedTexts, so it marks a language that no entry served.
struct TaggedCase {
    std::vector<std::string> multiTexts;
    const char* english;
    const char* japanese;
    const char* unknown;
};

// The first matching entry wins and tags match in any case, so "EnHi" beats "enSecond" and gives
// "Hi". A two-letter tag of neither language serves Unknown, hence "Bonjour" from "frBonjour",
// while one-letter entries are too short to carry a tag and give "direct". An entry that is
// nothing but its tag still matches and gives an empty text, not the fallback.
const TaggedCase kTaggedCases[] = {
    {{"enHello", "JAこんにちは"}, "Hello", "こんにちは", "direct"},
    {{}, "direct", "direct", "direct"},
    {{"enOnly English"}, "Only English", "direct", "direct"},
    {{"e", "j", "u"}, "direct", "direct", "direct"},
    {{"frBonjour", "EnHi", "enSecond"}, "Hi", "direct", "Bonjour"},
    {{"en", "ja"}, "", "", "direct"},
    {{"ja日本語", "jaもう一つ"}, "direct", "日本語", "direct"},
};

// Puts each row on a fresh label and checks it once on waking and three times after a broadcast.
// For the first row the label reads "こんにちは" on waking, then "Hello", "こんにちは" and "direct". It is a
// template because plain and mesh labels use different component types but must obey the same
// table.
template <class Label, class Kind>
void CheckTaggedTexts(LocalisedTextTest& test, TestHost& host, GlobalScript& global) {
    for (const auto& c : kTaggedCases) {
        engine::SceneObject* object = host.MakeObject("Label");
        object->SetActive(false);
        auto* label = object->AddComponent<Label>();
        auto* kind = object->AddComponent<Kind>();
        kind->directText = "direct";
        kind->multiTexts = c.multiTexts;
        // The first entry serves to name the row in failure messages; front() on an empty vector
        // is undefined, hence the test for the row without entries.
        const std::string first = c.multiTexts.empty() ? "" : c.multiTexts.front();
        // The language is set before the object wakes, so the Japanese text read next comes from
        // waking and not from a broadcast.
        global.Language = TextLanguage::Japanese;
        object->SetActive(true);
        EXPECT_EQ(label->text(), c.japanese) << "on waking; first entry '" << first << "'";
        // English comes first because the label woke in Japanese: each broadcast in the loop then
        // follows a real change of language.
        const std::pair<TextLanguage, const char*> expected[] = {
            {TextLanguage::English, c.english},
            {TextLanguage::Japanese, c.japanese},
            {TextLanguage::Unknown, c.unknown}};
        for (const auto& [language, text] : expected) {
            global.Language = language;
            GlobalScript::ChangeLanguage();
            EXPECT_EQ(label->text(), text)
                << TextLanguageName(language) << "; first entry '" << first << "'";
        }
    }
    (void)test;
}

TEST_F(LocalisedTextTest, TaggedTextsOfPlainLabelsFollowTheLanguage) {
    CheckTaggedTexts<engine::Text, ChooseTextLangauge>(*this, *host, *global);
}

TEST_F(LocalisedTextTest, TaggedTextsOfMeshLabelsFollowTheLanguage) {
    CheckTaggedTexts<engine::MeshText, ChooseTextMeshLangauge>(*this, *host, *global);
}

// A known id shows its catalogue text, and an unknown one shows the id itself, so a missing text
// is visible on screen instead of blank.
TEST_F(LocalisedTextTest, IdLabelsShowCatalogueTextsOrTheId) {
    auto [plain, plainKind] = MakeLabel<engine::Text, ChooseIdTextLangauge>();
    auto [mesh, meshKind] = MakeLabel<engine::MeshText, ChooseIdTextMeshLangauge>();
    plainKind->idText = "Home.Title";
    meshKind->idText = "Nope.Missing";
    plain->sceneObject()->SetActive(true);
    mesh->sceneObject()->SetActive(true);
    EXPECT_EQ(plain->text(), "Title");
    EXPECT_EQ(mesh->text(), "Nope.Missing");
    Switch(TextLanguage::Japanese);
    EXPECT_EQ(plain->text(), "タイトル");
    meshKind->idText = "Home.Start";
    // The language is already Japanese here. Broadcasting again still refills the label, and that
    // is how the changed idText reaches it.
    Switch(TextLanguage::Japanese);
    EXPECT_EQ(mesh->text(), "スタート");
}

// With no id set, the plain kind writes an empty text, while both mesh kinds leave the wording
// that was already on the label. The two families differ here, so code shared between them must
// keep both results.
TEST_F(LocalisedTextTest, AnEmptyIdEmptiesAPlainLabelAndLeavesAMeshLabel) {
    auto [plain, plainKind] = MakeLabel<engine::Text, ChooseIdTextLangauge>();
    auto [mesh, meshKind] = MakeLabel<engine::MeshText, ChooseIdTextMeshLangauge>();
    auto [exMesh, exMeshKind] = MakeLabel<engine::MeshText, ChooseExIdTextMeshLangauge>();
    plain->SetText("scene text");
    mesh->SetText("scene text");
    exMesh->SetText("scene text");
    plain->sceneObject()->SetActive(true);
    mesh->sceneObject()->SetActive(true);
    exMesh->sceneObject()->SetActive(true);
    Switch(TextLanguage::Japanese);
    EXPECT_EQ(plain->text(), "");
    EXPECT_EQ(mesh->text(), "scene text");
    EXPECT_EQ(exMesh->text(), "scene text");
}

TEST_F(LocalisedTextTest, ALabelOnAnInactivePanelIsRefilledByEveryBroadcast) {
    engine::SceneObject* panel = host->MakeObject("Panel");
    panel->SetActive(false);
    // The label's own active flag stays on; it is the inactive parent that keeps it from waking,
    // so the text is still empty until the first broadcast.
    engine::SceneObject* object = host->MakeObject("Label", panel);
    auto* label = object->AddComponent<engine::Text>();
    object->AddComponent<ChooseIdTextLangauge>()->idText = "Home.Start";
    EXPECT_EQ(label->text(), "") << "not awake yet";
    Switch(TextLanguage::Japanese);
    EXPECT_EQ(label->text(), "スタート");
    Switch(TextLanguage::English);
    EXPECT_EQ(label->text(), "Start");
    // No broadcast follows this change, so the label can turn Japanese only by being filled again
    // as the panel wakes it.
    global->Language = TextLanguage::Japanese;
    panel->SetActive(true);
    EXPECT_EQ(label->text(), "スタート") << "filled again when it wakes";
}

TEST_F(LocalisedTextTest, AnActiveTemplateIsDressedWhenItIsMade) {
    engine::SceneObject* prototype = engine::Resources::LoadTemplate("UI/LanguagePanels");
    ASSERT_NE(prototype, nullptr);
    // The language changes without a broadcast, so the copy's panels have to be set by the time
    // Instantiate returns.
    global->Language = TextLanguage::Japanese;
    engine::SceneObject* copy = engine::Instantiate(prototype);
    EXPECT_FALSE(copy->FindChild("enPanel")->activeSelf());
    EXPECT_TRUE(copy->FindChild("jaPanel")->activeSelf());
}

// Adds a font table whose lists hold known assets, so a test can name the expected font and
// material by one index: 0 basic English, 1 outline English, 2 outline Japanese, 3 white Japanese.
class MeshFontsTest : public LocalisedTextTest {
protected:
    void SetUp() override {
        // The base step makes the world and sets global, which the next line needs.
        LocalisedTextTest::SetUp();
        table = global->ChooseMeshFonts();
        ASSERT_NE(table, nullptr) << "made from the fixture template";
        for (const char* name : {"basic-en", "outline-en", "outline-ja", "white-ja"}) {
            assets.push_back(std::make_shared<engine::FontAsset>(nullptr, 64, 8, name));
            materials.push_back(std::make_shared<engine::Material>("text_sdf"));
        }
        // The gaps matter: Basic has no Japanese entry and OutlineWhite no English one, so asking
        // for those must fall back to the first entry of the list.
        table->basicMeshFontSet = {{TextLanguage::English, assets[0], materials[0]}};
        table->outlineMeshFontSet = {{TextLanguage::English, assets[1], materials[1]},
                                     {TextLanguage::Japanese, assets[2], materials[2]}};
        table->outlineWhiteMeshFontSet = {{TextLanguage::Japanese, assets[3], materials[3]}};
    }
    // Obtained from the global object and not owned here; the tests edit its lists in place.
    ChooseLangaugeMeshFont* table = nullptr;
    // Filled in step with materials, so equal indexes belong together. Tests compare the pointers
    // themselves, not the names.
    std::vector<std::shared_ptr<engine::FontAsset>> assets;
    std::vector<std::shared_ptr<engine::Material>> materials;
};

TEST_F(MeshFontsTest, TheTableGivesTheStylesEntryOfTheLanguageOrTheListsFirst) {
    using Style = ChooseLangaugeMeshFont::Style;
    struct Case {
        Style style;
        TextLanguage language;
        int expected;
    };
    // Outline has no entry for Unknown and gives its first, index 1. OutlineWhite in English gives
    // 3, its single entry. Style 9 is no declared style and is looked up as Basic, hence 0.
    const Case cases[] = {
        {Style::Outline, TextLanguage::Japanese, 2},
        {Style::Outline, TextLanguage::English, 1},
        {Style::Outline, TextLanguage::Unknown, 1},
        {Style::Basic, TextLanguage::Japanese, 0},
        {Style::OutlineWhite, TextLanguage::English, 3},
        {static_cast<Style>(9), TextLanguage::English, 0},
    };
    for (const auto& c : cases) {
        const auto set = table->GetCurrent(c.style, c.language);
        EXPECT_EQ(set.fontAsset, assets[c.expected])
            << static_cast<int>(c.style) << " " << TextLanguageName(c.language);
        EXPECT_EQ(set.materialPreset, materials[c.expected]);
    }
    // With the list empty there is no first entry to fall back to, so the result must carry a null
    // font instead of another style's.
    table->outlineMeshFontSet.clear();
    const auto none = table->GetCurrent(Style::Outline, TextLanguage::English);
    EXPECT_EQ(none.fontAsset, nullptr) << "an empty list gives an empty set";
}

TEST_F(MeshFontsTest, AnOutlineLabelTakesItsLanguagesFontMaterialAndText) {
    auto [label, kind] = MakeLabel<engine::MeshText, ChooseExTextMeshLangauge>();
    kind->fontStyle = ChooseLangaugeMeshFont::Style::Outline;
    kind->multiTexts = {"enMountain", "ja山"};
    label->sceneObject()->SetActive(true);
    EXPECT_EQ(label->fontAsset(), assets[1]);
    EXPECT_EQ(label->sharedMaterial(), materials[1]);
    EXPECT_EQ(label->text(), "Mountain");
    Switch(TextLanguage::Japanese);
    EXPECT_EQ(label->fontAsset(), assets[2]);
    EXPECT_EQ(label->sharedMaterial(), materials[2]);
    EXPECT_EQ(label->text(), "山");
}

// The component's fontStyle is left at its default, which the expected asset shows to be Basic.
// Font and text are looked up apart: the font falls back to the English entry while the text is
// still Japanese.
TEST_F(MeshFontsTest, AnIdLabelOfStyleBasicFallsBackToTheFirstEntry) {
    auto [label, kind] = MakeLabel<engine::MeshText, ChooseExIdTextMeshLangauge>();
    kind->idText = "Home.Title";
    global->Language = TextLanguage::Japanese;
    label->sceneObject()->SetActive(true);
    EXPECT_EQ(label->fontAsset(), assets[0]);
    EXPECT_EQ(label->text(), "タイトル");
}

// A null font table must not stop the text from being filled: both labels turn Japanese and their
// font stays null, as it was.
TEST_F(LocalisedTextTest, PlainExtendedLabelsKeepTheirFontWithoutAPlainFontTable) {
    ASSERT_EQ(global->ChooseFonts(), nullptr) << "nothing fills the plain table";
    auto [label, kind] = MakeLabel<engine::Text, ChooseExTextLangauge>();
    kind->multiTexts = {"enA", "jaあ"};
    auto [idLabel, idKind] = MakeLabel<engine::Text, ChooseExIdTextLangauge>();
    idKind->idText = "Home.Start";
    label->sceneObject()->SetActive(true);
    idLabel->sceneObject()->SetActive(true);
    Switch(TextLanguage::Japanese);
    EXPECT_EQ(label->text(), "あ");
    EXPECT_EQ(idLabel->text(), "スタート");
    EXPECT_EQ(label->font(), nullptr);
    EXPECT_EQ(idLabel->font(), nullptr);
}

// The components wake on an active object that has no label, then receive a broadcast. Neither
// path may fail or add a label of its own.
TEST_F(LocalisedTextTest, WithoutALabelTheTextKindsDoNothing) {
    engine::SceneObject* object = host->MakeObject("Bare");
    object->AddComponent<ChooseExTextMeshLangauge>()->multiTexts = {"enA"};
    object->AddComponent<ChooseIdTextLangauge>()->idText = "Home.Title";
    Switch(TextLanguage::Japanese);
    EXPECT_EQ(object->GetComponent<engine::Text>(), nullptr);
    EXPECT_EQ(object->GetComponent<engine::MeshText>(), nullptr);
}

// Counts the broadcast's calls; being derived, it is reached as each of its ancestors is.
template <class Base>
class Counting : public Base {
public:
    int calls = 0;
    // Setup() is virtual, so a call made through an ancestor type also lands here. It passes the
    // call on, so the label is still filled as usual.
    void Setup() override {
        ++calls;
        Base::Setup();
    }
};

TEST_F(LocalisedTextTest, TheBroadcastReachesEveryObjectAndExtendedKindsTwice) {
    // Everything hangs below an inactive parent, so no component wakes and the counts come from
    // the broadcast alone.
    engine::SceneObject* hidden = host->MakeObject("Hidden");
    hidden->SetActive(false);
    engine::SceneObject* object = host->MakeObject("Labels", hidden);
    object->AddComponent<engine::Text>();
    auto* base = object->AddComponent<Counting<ChooseIdTextLangauge>>();
    engine::SceneObject* exObject = host->MakeObject("ExLabels", hidden);
    exObject->AddComponent<engine::MeshText>();
    auto* extended = exObject->AddComponent<Counting<ChooseExIdTextMeshLangauge>>();
    // A second component of the same kind on the same object; its count shows that the broadcast
    // takes one component per kind from an object.
    auto* second = exObject->AddComponent<Counting<ChooseExIdTextMeshLangauge>>();

    engine::SceneObject* prototype = engine::Resources::LoadTemplate("UI/LanguagePanels");
    ASSERT_NE(prototype, nullptr);
    // The prototype must start on its English panel, or the checks after the switch would prove no
    // change.
    ASSERT_TRUE(prototype->FindChild("enPanel")->activeSelf());

    Switch(TextLanguage::Japanese);
    EXPECT_EQ(base->calls, 1) << "inactive objects are reached";
    EXPECT_EQ(extended->calls, 2)
        << "as ChooseIdTextMeshLangauge and as ChooseExIdTextMeshLangauge";
    EXPECT_EQ(second->calls, 0) << "only the first component of a kind";
    EXPECT_FALSE(prototype->FindChild("enPanel")->activeSelf())
        << "templates' prototypes are reached";
    EXPECT_TRUE(prototype->FindChild("jaPanel")->activeSelf());
}

}  // namespace

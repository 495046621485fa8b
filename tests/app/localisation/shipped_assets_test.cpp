// The localisation data the application ships: the mesh-font template loads with a font and
// a material for both languages in every style, and the catalogue has every text of the
// screens in both languages.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/localisation/choose_langauge_mesh_font.h"
#include "app/localisation/message_catalogue.h"
#include "engine/core/resources.h"
#include "tests/support/test_host.h"

namespace {

TEST(ShippedLocalisationTest, TheMeshFontTemplateHasBothLanguagesInEveryStyle) {
    testing_support::TestHost host;
    // The table is read from the template's prototype directly, with no copy made, so this checks
    // the data as it was loaded.
    engine::SceneObject* prototype = engine::Resources::LoadTemplate("ChooseLangaugeMeshFont");
    ASSERT_NE(prototype, nullptr);
    auto* table = prototype->GetComponent<ChooseLangaugeMeshFont>();
    ASSERT_NE(table, nullptr);
    using Style = ChooseLangaugeMeshFont::Style;
    for (Style style : {Style::Basic, Style::Outline, Style::OutlineWhite})
        for (TextLanguage language : {TextLanguage::English, TextLanguage::Japanese}) {
            const auto set = table->GetCurrent(style, language);
            // GetCurrent falls back to the first entry of a list when a language is missing.
            // Without this check a style lacking Japanese would return its English entry and still
            // pass the two null checks.
            EXPECT_EQ(set.language, language) << static_cast<int>(style);
            EXPECT_NE(set.fontAsset, nullptr) << static_cast<int>(style);
            EXPECT_NE(set.materialPreset, nullptr) << static_cast<int>(style);
        }
    // Were both styles given the same material, the fallback to Basic could not be told from a
    // real Outline entry.
    EXPECT_NE(table->GetCurrent(Style::Outline, TextLanguage::English).materialPreset,
              table->GetCurrent(Style::Basic, TextLanguage::English).materialPreset);
}

TEST(ShippedLocalisationTest, EveryScreenTextExistsInBothLanguages) {
    // The catalogue is opened by its path in the source assets, so this test needs no host. An
    // unreadable file yields an empty text.
    std::ifstream in(std::string(OSTRELLE_SOURCE_ASSETS) + "/MessageList.xml", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    pugi::xml_document catalogue;
    ASSERT_EQ(MessageCatalogue::Load(catalogue, text.str()), "");
    // The English wording is compared exactly, while the Japanese is only required to exist, so a
    // translation can be reworded without touching this table.
    struct Case {
        const char* id;
        const char* english;
    };
    const Case cases[] = {
        {"Cam.Label.Km", "{0} km"},
        {"Home.Title", "Ostrelle"},
        {"Home.Distance", "Distance"},
        {"Home.Near", "Near"},
        {"Home.Far", "Far"},
        {"Home.Language", "Language"},
        {"Home.English", "English"},
        {"Home.Japanese", "日本語"},
        {"Home.Camera", "Camera"},
        {"Home.Front", "Front"},
        {"Home.Back", "Back"},
        {"Home.PersonalizedAds", "Personalized ads"},
        {"Home.Start", "Start"},
        {"Home.OtherApps", "Other apps"},
        {"Home.App.Grumbelle", "Grumbelle"},
        {"Home.App.Wispeth", "Wispeth"},
        {"Home.App.Dormique", "Dormique"},
        {"Home.App.Plenvick", "Plenvick"},
        {"Home.Licence", "Licence"},
        {"Home.Close", "Close"},
        {"Popup.Ok", "OK"},
        {"Popup.Back", "Back"},
        {"Popup.Details", "Details"},
        {"Quit.Message", "Quit the app?"},
        {"Quit.Ok", "Quit"},
        {"Quit.Cancel", "Cancel"},
        {"Share.Error", "Error"},
        {"Share.Failed", "Share failed."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessageCatalogue::GetMessage(catalogue, c.id, TextLanguage::English), c.english);
        const std::string japanese =
            MessageCatalogue::GetMessage(catalogue, c.id, TextLanguage::Japanese);
        // A missing text comes back as its id, so a result that differs from the id shows that a
        // Japanese entry was found. The empty check after it catches an entry that is there but
        // blank.
        EXPECT_NE(japanese, c.id) << c.id << " has a Japanese text";
        EXPECT_NE(japanese, "") << c.id;
    }
    // The number is put in at "{0}", so a translation that dropped the placeholder would lose the
    // distance.
    EXPECT_NE(
        MessageCatalogue::GetMessage(catalogue, "Cam.Label.Km", TextLanguage::Japanese).find("{0}"),
        std::string::npos);
    // If the text were missing, the id would come back, and as that has no line break the check
    // below would fail too.
    const std::string licence =
        MessageCatalogue::GetMessage(catalogue, "Home.LicenceText", TextLanguage::Japanese);
    EXPECT_NE(licence.find('\n'), std::string::npos) << "the licence notice has line breaks";
}

}  // namespace

/*
 * Drives the home screen through its own controls and checks what the user sees, what is stored,
 * which ads are requested and which links are opened. Launch prepares the language, the key and an
 * optional saved record before it loads the scene, because the screen reads them as it starts.
 * Tests then click by object name, step frames so the screen can react, and read back toggles,
 * labels and the decrypted record. The ad records, banner, language override, key file and URL
 * observer are static and outlive a host, so the fixture resets them around each test.
 */
#include "app/screens/home/home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/encryption_tips.h"
#include "app/core/global_script.h"
#include "app/core/local_save_data_json.h"
#include "app/screens/home/distance_label.h"
#include "app/services/ad_mob_helper.h"
#include "app/ui/dialogs/popup_ui.h"
#include "app/ui/dialogs/quit_popup_ui.h"
#include "engine/ads/ad_network.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "engine/platform/application.h"
#include "engine/platform/persistent_store.h"
#include "engine/render/render_types.h"
#include "engine/render/sprite.h"
#include "engine/render/texture2d.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "tests/support/test_host.h"

namespace fs = std::filesystem;
using engine::SceneObject;

namespace {

// Gives null both when no object has the name and when the object lacks the component.
template <class T>
T* Find(const std::string& name) {
    SceneObject* o = SceneObject::Find(name);
    return o ? o->GetComponent<T>() : nullptr;
}

// A missing toggle reads as off, so the tests check the toggle that should be on along with its
// partner.
bool IsOn(const std::string& toggleObject) {
    auto* t = Find<engine::Toggle>(toggleObject);
    return t && t->isOn();
}

/// Whether a segment of a choice control shows its fill: the first image below the toggle.
bool FillShown(const std::string& toggleObject) {
    SceneObject* o = SceneObject::Find(toggleObject);
    if (!o) return false;
    // The true argument brings in inactive children as well, so a hidden fill is found and judged
    // rather than passed over. The toggle's own image is skipped, and the first one below it
    // decides: it must be active and more than half opaque, so a fill still early in its fade does
    // not count.
    for (auto* image : o->GetComponentsInChildren<engine::Image>(true))
        if (image->sceneObject() != o)
            return image->sceneObject()->activeInHierarchy() && image->drawColor().a > 0.5f;
    return false;
}

// The weights add up to 1, so black gives 0 and white gives 1; the 0.3 margin used for the labels
// is on that scale.
float Luma(const engine::Color& c) {
    return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}

// The placeholder keeps a missing object or text apart from a label that is really empty, and
// shows up plainly in a failed comparison.
std::string LabelOf(const std::string& path) {
    SceneObject* o = SceneObject::Find(path);
    auto* text = o ? o->GetComponentInChildren<engine::Text>() : nullptr;
    return text ? text->text() : std::string("<none>");
}

class HomeTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::AdNetwork::ClearRecords();
        AdMobHelper::BannerView = nullptr;
        // The observer captures this fixture, so TearDown has to take it away before the fixture
        // is gone.
        engine::Application::SetUrlObserver(
            [this](const std::string& url) { urls.push_back(url); });
    }
    void TearDown() override {
        // The host goes first, while the observer, key file and language it may still use on its
        // way down are in place.
        host.reset();
        engine::Application::SetUrlObserver(nullptr);
        engine::Application::SetSystemLanguageOverride(std::nullopt);
        EncryptionTips::SetKeyFile({});
        engine::AdNetwork::ClearRecords();
        AdMobHelper::BannerView = nullptr;
    }

    /// A fresh host on the shipped assets, the committed test key, and (optionally) a saved record.
    void Launch(engine::SystemLanguage system,
                const std::optional<LocalSaveData>& saved = std::nullopt) {
        // Has to come before the scene loads, since a first start picks its language from the
        // system's.
        engine::Application::SetSystemLanguageOverride(system);
        host = std::make_unique<testing_support::TestHost>();
        engine::RegisterRenderTypes();
        // The target lies in the host's own data directory, so the host must exist first.
        // copy_file throws if the target is already there, which is why each launch needs a fresh
        // host.
        fs::copy_file(fs::path(OSTRELLE_TEST_FIXTURES) / "codec/codec-key.xml",
                      host->dataDir() / "config" / "codec-key.xml");
        EncryptionTips::SetKeyFile(host->dataDir() / "config" / "codec-key.xml");
        if (saved) {
            // The record is stored encrypted, so this has to follow SetKeyFile; it also has to
            // come before LoadScene, or the screen would start as if nothing had been saved.
            engine::PersistentStore::Current()->SetString(
                "LocalSaveData", *EncryptionTips::EncryptBigData(SerializeLocalSaveData(*saved)));
            ASSERT_TRUE(engine::PersistentStore::Current()->Save());
        }
        ASSERT_TRUE(engine::SceneManager::LoadScene("Home"));
        host->Step(5);  // start routine, its frame, and the delayed banner request
    }

    // A record of a user who has already answered the consent question with yes, so no popup gets
    // in the way of the test. It also has the front camera chosen, which the tests for saved
    // settings and for start rely on.
    static LocalSaveData Answered(bool near, float km, TextLanguage language) {
        LocalSaveData record;
        record.Language = language;
        record.AdsConsentFirstFlag = false;
        record.AdsConsentIsPersonalized = true;
        record.Options.IsNear = near;
        record.Options.MtDistance = km;
        record.Options.IsFrontCamera = true;
        return record;
    }

    PopupUI& popup() { return *GlobalScript::Instance()->Popup; }
    /// Waits for the popup to show `type`, settles its spring-in, and clicks `button`.
    void Answer(PopupUI::ButtonType type, const std::string& button) {
        // Waiting for the type as well as for the popup keeps the click from landing on an earlier
        // question, as different popups share button names. A failed ASSERT leaves only this
        // helper, and the calling test carries on.
        ASSERT_TRUE(host->RunUntil(
            [&] { return popup().IsShow() && popup().CurrentButtonType == type; }, 60));
        host->Step(30);
        ASSERT_TRUE(host->Click(button)) << button;
        host->Step(2);
    }
    // Reads what is in the store now, not what the screen holds in memory. The result is empty
    // when the entry cannot be decrypted.
    std::optional<LocalSaveData> StoredRecord() {
        const std::string entry =
            engine::PersistentStore::Current()->GetString("LocalSaveData", "");
        auto text = EncryptionTips::DecryptBigData(entry);
        if (!text) return std::nullopt;
        return DeserializeLocalSaveData(*text);
    }
    // Dereferences without a check, so it may only be used while the home scene is loaded.
    engine::Slider& slider() { return *Find<engine::Slider>("DistanceSlider"); }

    std::unique_ptr<testing_support::TestHost> host;
    // Collects each opened URL in order; a test that looks at one click clears it first.
    std::vector<std::string> urls;
};

TEST_F(HomeTest, FirstStartShowsNearModeTheSystemLanguageAndTheConsentQuestion) {
    for (auto [system, japanese] : {std::pair{engine::SystemLanguage::English, false},
                                    std::pair{engine::SystemLanguage::Japanese, true}}) {
        SCOPED_TRACE(japanese);
        Launch(system);
        EXPECT_TRUE(IsOn("NearToggle"));
        EXPECT_FALSE(IsOn("FarToggle"));
        EXPECT_FLOAT_EQ(slider().maxValue(), 5);
        EXPECT_FALSE(slider().wholeNumbers());
        EXPECT_FLOAT_EQ(slider().value(), 5);  // the default 1000 km clamped to the near range
        EXPECT_EQ(IsOn("JapaneseToggle"), japanese);
        EXPECT_EQ(IsOn("EnglishToggle"), !japanese);
        EXPECT_FALSE(IsOn("PersonalizationSwitch"));
        EXPECT_FALSE(IsOn("FrontToggle"));
        // Only one of the two camera objects can be found at a time, and it follows the front or
        // back choice.
        EXPECT_NE(SceneObject::Find("BackCameraObject"), nullptr);
        EXPECT_EQ(SceneObject::Find("FrontCameraObject"), nullptr);
        EXPECT_TRUE(host->RunUntil([&] { return popup().IsShow(); }, 10));
        EXPECT_EQ(popup().CurrentButtonType, PopupUI::ButtonType::OkBackDetailButton);
        EXPECT_EQ(LabelOf("DistanceValue"), japanese ? "5.0km" : "5.0 km");
        // Ends this run before the next language is launched, so that two hosts never overlap.
        host.reset();
    }
}

TEST_F(HomeTest, SavedSettingsFillTheControlsWithoutAskingAgain) {
    // The system is English and the record Japanese, so the Japanese controls below show that the
    // saved language wins.
    Launch(engine::SystemLanguage::English, Answered(false, 50, TextLanguage::Japanese));
    EXPECT_TRUE(IsOn("FarToggle"));
    EXPECT_FLOAT_EQ(slider().maxValue(), 100);
    EXPECT_TRUE(slider().wholeNumbers());
    EXPECT_FLOAT_EQ(slider().value(), 50);
    EXPECT_TRUE(IsOn("JapaneseToggle"));
    EXPECT_TRUE(IsOn("FrontToggle"));
    EXPECT_NE(SceneObject::Find("FrontCameraObject"), nullptr);
    EXPECT_EQ(SceneObject::Find("BackCameraObject"), nullptr);
    EXPECT_TRUE(IsOn("PersonalizationSwitch"));
    // On a first start the popup shows within 10 frames of launching; these extra frames give it
    // the same chance to appear here.
    host->Step(5);
    EXPECT_FALSE(popup().IsShow());
    EXPECT_EQ(LabelOf("Home Canvas/SafeArea/StartButton"), "スタート");
    EXPECT_EQ(LabelOf("DistanceValue"), "50km");
}

TEST_F(HomeTest, SwitchingModesClampsTheDistance) {
    Launch(engine::SystemLanguage::English, Answered(true, 2.5f, TextLanguage::English));
    ASSERT_FLOAT_EQ(slider().value(), 2.5f);
    ASSERT_TRUE(host->Click("FarToggle"));
    host->Step(2);
    EXPECT_TRUE(IsOn("FarToggle"));
    EXPECT_FLOAT_EQ(slider().value(), 2);  // whole: 2.5 rounds half to even
    // 50 is allowed in far mode, which goes up to 100, but lies beyond the near limit of 5, so
    // switching back has to clamp it.
    slider().SetValue(50);
    ASSERT_TRUE(host->Click("NearToggle"));
    host->Step(2);
    EXPECT_FLOAT_EQ(slider().value(), 5);
    EXPECT_FALSE(slider().wholeNumbers());
    // Nothing is saved until start.
    EXPECT_FLOAT_EQ(StoredRecord()->Options.MtDistance, 2.5f);
}

// The distance label is made again only when what it shows from changes: each change in
// turn shows in the next frame, and so does text written over it by something else.
TEST_F(HomeTest, TheDistanceLabelFollowsEachChangeInTheNextFrame) {
    Launch(engine::SystemLanguage::English, Answered(true, 2.5f, TextLanguage::English));
    ASSERT_EQ(LabelOf("DistanceValue"), "2.5 km");
    struct Step {
        const char* name;
        std::function<void()> change;
        const char* shown;
    };
    // The order matters, as each row starts from what the one before left. 3.5 becomes 4 when far
    // mode asks for whole numbers, Japanese then drops the space before the unit, and the
    // overwritten text has to return to that same "4km" although neither value nor language has
    // changed.
    const Step steps[] = {
        {"the value", [&] { slider().SetValue(3.5f); }, "3.5 km"},
        {"nothing", [] {}, "3.5 km"},
        {"whole numbers", [&] { ASSERT_TRUE(host->Click("FarToggle")); }, "4 km"},
        {"the language", [&] { ASSERT_TRUE(host->Click("JapaneseToggle")); }, "4km"},
        {"text written over it",
         [] {
             SceneObject::Find("DistanceValue")
                 ->GetComponentInChildren<engine::Text>()
                 ->SetText("written over");
         },
         "4km"},
        {"the value again", [&] { slider().SetValue(50); }, "50km"},
        {"back to English", [&] { ASSERT_TRUE(host->Click("EnglishToggle")); }, "50 km"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        host->Step(2);
        EXPECT_EQ(LabelOf("DistanceValue"), step.shown);
    }
}

TEST_F(HomeTest, StoreLinksFollowTheLanguage) {
    struct Case {
        TextLanguage language;
        const char* button;
        const char* id;
    };
    // Two of the buttons lead to a different package in each language, the other two to the same
    // one in both, so all eight pairs are spelled out.
    const Case cases[] = {
        {TextLanguage::English, "GrumbelleButton", "com.Vorlent.Grumbelle"},
        {TextLanguage::English, "WispethButton", "jp.Vorlent.Wispeth"},
        {TextLanguage::English, "DormiqueButton", "com.Vorlent.Dormique"},
        {TextLanguage::English, "PlenvickButton", "jp.Vorlent.Plenvick"},
        {TextLanguage::Japanese, "GrumbelleButton", "jp.Vorlent.Grumbelle"},
        {TextLanguage::Japanese, "WispethButton", "jp.Vorlent.Wispeth"},
        {TextLanguage::Japanese, "DormiqueButton", "jp.Vorlent.Dormique"},
        {TextLanguage::Japanese, "PlenvickButton", "jp.Vorlent.Plenvick"},
    };
    Launch(engine::SystemLanguage::English, Answered(true, 3, TextLanguage::English));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Clicked in each pass, even when the language is already the right one; a chosen segment
        // stays chosen when clicked again.
        ASSERT_TRUE(
            host->Click(c.language == TextLanguage::Japanese ? "JapaneseToggle" : "EnglishToggle"));
        host->Step(2);
        // Dropped so that the single URL expected below can only come from this button.
        urls.clear();
        ASSERT_TRUE(host->Click(c.button));
        host->Step(2);
        ASSERT_EQ(urls.size(), 1u);
        // The opener turns market links into the store's web page on a desktop.
        const std::string& url = urls[0];
        // Compares the last id length + 4 characters, the 4 being "?id=", so the link must end in
        // exactly this package id whatever page address comes before it.
        EXPECT_EQ(url.substr(url.size() - std::string(c.id).size() - 4), std::string("?id=") + c.id)
            << url;
    }
}

TEST_F(HomeTest, ConsentAnswersAreSavedShownAndReRequestTheBanner) {
    Launch(engine::SystemLanguage::English);
    // The banner is requested during Launch, before the question has been answered, so it must go
    // out as not personalised.
    ASSERT_EQ(engine::AdNetwork::requests().size(), 1u);  // the start-up banner, not personalised
    EXPECT_EQ(engine::AdNetwork::requests()[0].request.extra("npa"), "1");
    // Kept because BannerView is replaced after the answer, and the old banner's state is still to
    // be checked.
    auto startBanner = AdMobHelper::BannerView;

    Answer(PopupUI::ButtonType::OkBackDetailButton, "OkButton");
    GlobalScript* global = GlobalScript::Instance();
    EXPECT_FALSE(global->AdsConsent.FirstFlag);
    EXPECT_TRUE(global->AdsConsent.IsPersonalized);
    EXPECT_TRUE(IsOn("PersonalizationSwitch"));
    ASSERT_TRUE(StoredRecord().has_value());
    EXPECT_FALSE(StoredRecord()->AdsConsentFirstFlag);
    EXPECT_TRUE(StoredRecord()->AdsConsentIsPersonalized);
    EXPECT_TRUE(startBanner->isDestroyed());
    ASSERT_EQ(engine::AdNetwork::requests().size(), 2u);
    // A personalised request is marked by the absence of extras, not by a different value of
    // "npa".
    EXPECT_TRUE(engine::AdNetwork::requests()[1].request.extras().empty());
    // Two requests but one live banner: the old one must be destroyed when the new one is made, or
    // they would pile up.
    EXPECT_EQ(engine::AdNetwork::liveBanners().size(), 1u);

    // Asked again from the setting: back, then OK on the confirmation refuses.
    host->Step(30);
    ASSERT_TRUE(host->Click("PersonalizationToggle"));
    Answer(PopupUI::ButtonType::OkBackDetailButton, "BackButton");
    // Both popups have an "OkButton" with opposite meanings: on the question it consents, on this
    // confirmation it refuses. The button type passed here tells them apart.
    Answer(PopupUI::ButtonType::OkBackButton, "OkButton");
    EXPECT_FALSE(global->AdsConsent.IsPersonalized);
    EXPECT_FALSE(IsOn("PersonalizationSwitch"));
    EXPECT_FALSE(StoredRecord()->AdsConsentIsPersonalized);
    ASSERT_EQ(engine::AdNetwork::requests().size(), 3u);
    EXPECT_EQ(engine::AdNetwork::requests()[2].request.extra("npa"), "1");
    EXPECT_EQ(engine::AdNetwork::liveBanners().size(), 1u);
}

TEST_F(HomeTest, DetailOpensThePrivacyPageAndAsksAgain) {
    Launch(engine::SystemLanguage::English);
    Answer(PopupUI::ButtonType::OkBackDetailButton, "DetailButton");
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0], "https://ostrelle.example/privacy");
    // Reading the details is not an answer: the same question is up again, the first-time flag
    // stays set and no new banner is requested.
    EXPECT_EQ(popup().CurrentButtonType, PopupUI::ButtonType::OkBackDetailButton);
    EXPECT_TRUE(GlobalScript::Instance()->AdsConsent.FirstFlag);
    EXPECT_EQ(engine::AdNetwork::requests().size(), 1u);
}

TEST_F(HomeTest, BackKeyOpensAndClosesTheQuitConfirmation) {
    // With consent already answered no other popup is open, so the back key goes to the quit
    // confirmation.
    Launch(engine::SystemLanguage::English, Answered(true, 3, TextLanguage::English));
    QuitPopupUI* quit = GlobalScript::Instance()->QuitPopup.Get();
    ASSERT_NE(quit, nullptr);
    host->PressBack();
    host->Step(2);
    EXPECT_TRUE(quit->group->activeSelf());
    host->PressBack();
    host->Step(2);
    EXPECT_FALSE(quit->group->activeSelf());
    // The second back press only dismisses the confirmation; it must not count as agreeing to
    // quit.
    EXPECT_FALSE(engine::Application::quitRequested());
}

// Pictures only the home screen shows are released once the camera screen has replaced it.
TEST_F(HomeTest, TheHomeScreensPicturesAreReleasedAfterTheSwap) {
    Launch(engine::SystemLanguage::English, Answered(true, 3, TextLanguage::English));
    // The pointer returned by Load is dropped as soon as the lambda returns, leaving a weak one.
    // From then on the picture lives only as long as something else holds it.
    auto held = [](const char* path) {
        return std::weak_ptr<engine::Sprite>(engine::Resources::Load<engine::Sprite>(path));
    };
    const auto homeOnly = held("sprites/home/card_distance");
    // The texture is watched separately, because it could stay in memory after the sprite made
    // from it has gone.
    const auto homeTexture = std::weak_ptr<engine::Texture2D>(
        engine::Resources::Load<engine::Texture2D>("sprites/home/card_distance"));
    // Without this check the test would also pass if the screen had never held the picture at all.
    ASSERT_FALSE(homeOnly.expired()) << "the home screen uses it";
    ASSERT_TRUE(host->Click("StartButton"));
    ASSERT_TRUE(host->RunUntil(
        [] { return engine::SceneManager::GetActiveScene().name() == "BrevanCamera"; }, 120));
    // The release may come after the new scene turns active, so two more frames pass before
    // looking.
    host->Step(2);
    EXPECT_TRUE(homeOnly.expired());
    EXPECT_TRUE(homeTexture.expired());
}

TEST_F(HomeTest, StartSavesTheOptionsAndSwapsToTheCameraScene) {
    // Each of the four settings checked at the end starts out different here: near, 3 km, front
    // camera and English. A record left as it was would therefore fail on all of them.
    Launch(engine::SystemLanguage::English, Answered(true, 3, TextLanguage::English));
    ASSERT_TRUE(host->Click("FarToggle"));
    host->Step(2);
    ASSERT_TRUE(host->Click("BackToggle"));  // front in the record: now back camera
    host->Step(2);
    ASSERT_TRUE(host->Click("JapaneseToggle"));
    host->Step(2);
    slider().SetValue(42);
    ASSERT_TRUE(host->Click("StartButton"));
    host->Step();
    EXPECT_TRUE(host->RunUntil(
        [] { return engine::SceneManager::GetActiveScene().name() == "BrevanCamera"; }, 120));
    // The camera scene must replace the home scene, not be loaded on top of it.
    EXPECT_FALSE(engine::SceneManager::GetSceneByName("Home").IsValid());

    const auto record = StoredRecord();
    ASSERT_TRUE(record.has_value());
    EXPECT_FALSE(record->Options.IsNear);
    EXPECT_FLOAT_EQ(record->Options.MtDistance, 42);
    EXPECT_FALSE(record->Options.IsFrontCamera);
    EXPECT_EQ(record->Language, TextLanguage::Japanese);
}

TEST_F(HomeTest, TheChosenSegmentOfEachChoiceIsFilledWithALighterLabel) {
    Launch(engine::SystemLanguage::English, Answered(true, 3, TextLanguage::English));
    struct Control {
        const char* first;
        const char* second;
    };
    for (const Control& c :
         {Control{"NearToggle", "FarToggle"}, Control{"EnglishToggle", "JapaneseToggle"},
          Control{"FrontToggle", "BackToggle"}}) {
        // To the other one, back, and the chosen one again (it stays chosen).
        for (const char* chosen : {c.second, c.first, c.first}) {
            // This compares pointers, not text, which works because chosen is a copy of one of the
            // two pointers in c.
            const std::string other = chosen == c.first ? c.second : c.first;
            SCOPED_TRACE(std::string(chosen) + " over " + other);
            ASSERT_TRUE(host->Click(chosen));
            host->Step(15);  // the fills' fades
            EXPECT_TRUE(IsOn(chosen));
            EXPECT_FALSE(IsOn(other));
            EXPECT_TRUE(FillShown(chosen));
            EXPECT_FALSE(FillShown(other));
            auto* chosenLabel =
                SceneObject::Find(chosen)->FindChildComponent<engine::Text>("Label");
            auto* otherLabel = SceneObject::Find(other)->FindChildComponent<engine::Text>("Label");
            ASSERT_TRUE(chosenLabel && otherLabel);
            // The chosen label has to be clearly lighter, by 0.3 on a scale from 0 to 1, so that
            // it stands out on its fill.
            EXPECT_GT(Luma(chosenLabel->color), Luma(otherLabel->color) + 0.3f);
        }
    }
}

// The flag decides the decimals, not the value: 5 still shows as "5.0" when fractions are allowed,
// while 42 shows none when only whole numbers are.
TEST(DistanceLabelText, OneDecimalOrWhole) {
    testing_support::TestHost host;
    EXPECT_EQ(DistanceLabel::TextFor(2.5f, false), "2.5 km");
    EXPECT_EQ(DistanceLabel::TextFor(5, false), "5.0 km");
    EXPECT_EQ(DistanceLabel::TextFor(42, true), "42 km");
}

}  // namespace

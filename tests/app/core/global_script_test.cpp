/*
 * Runs GlobalScript inside test hosts and checks its life cycle: the first Instance() call loads
 * the stored settings, creates the shared template objects and starts a delayed routine that asks
 * for a banner. SavingLocalData() encrypts the record into the persistent store, and a new host on
 * the same data folder acts as a restart. The order of calls matters for this reason: the store,
 * the key file or the scene objects have to be prepared before the first Instance(). An entry that
 * cannot be read must lead to fresh settings while the old text is kept under another name.
 */
#include "app/core/global_script.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "app/audio/se_control.h"
#include "app/core/codec_key.h"
#include "app/core/encryption_tips.h"
#include "app/core/local_save_data_json.h"
#include "app/ui/dialogs/popup_ui.h"
#include "app/ui/dialogs/quit_popup_ui.h"
#include "engine/ads/ad_network.h"
#include "engine/core/log.h"
#include "engine/core/object_lookup.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/platform/application.h"
#include "engine/platform/persistent_store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_host.h"

namespace fs = std::filesystem;
using testing_support::TestHost;

namespace {

const fs::path kFixtures = OSTRELLE_TEST_FIXTURES;

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts instead of finding one, so that a second object of the same name is noticed.
int CountObjectsNamed(const std::string& name) {
    int count = 0;
    for (auto* object : engine::AllObjects(false))
        if (object->name() == name) ++count;
    return count;
}

// A data folder that outlives its hosts, holding the committed test key where the codec
// looks by default (<config dir>/codec-key.xml), so restarts read what saves wrote.
class GlobalScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir / "config");
        fs::permissions(dir / "config", fs::perms::owner_all);
        fs::copy_file(kFixtures / "codec/codec-key.xml", dir / "config" / "codec-key.xml");
        // Owner-only, because loading the key tightens a file open to others and logs a line,
        // which the log checks of the tests do not expect.
        fs::permissions(dir / "config" / "codec-key.xml",
                        fs::perms::owner_read | fs::perms::owner_write);
        engine::Application::SetSystemLanguageOverride(engine::SystemLanguage::English);
    }
    void TearDown() override {
        // The host goes first: when it ends it puts back the language override it found, which
        // would undo a clearing done earlier. The key path is reset for the tests that switched
        // it.
        host.reset();
        engine::Application::SetSystemLanguageOverride(std::nullopt);
        EncryptionTips::SetKeyFile({});
    }
    // Starts a host, or restarts it when called again on the same data folder. The old host is
    // destroyed before the new one is built; assigning the make_unique result alone would have
    // both alive for a moment. GlobalScript is not created here, so a test can still change the
    // store before its first Instance().
    void Start(engine::SystemLanguage system = engine::SystemLanguage::English) {
        host.reset();
        engine::Application::SetSystemLanguageOverride(system);
        testing_support::TestHostOptions options;
        options.assets = kFixtures / "localisation/assets";
        options.dataDir = dir;
        host = std::make_unique<TestHost>(options);
    }
    fs::path prefs() const { return dir / "data" / "prefs.json"; }
    // Reads prefs.json from disk instead of asking the live store, so a value that was set but not
    // saved is not seen. A missing file, text that does not parse (the false turns exceptions off)
    // and an absent key give std::nullopt; a value that is not a string would throw.
    std::optional<std::string> StoredEntry(const std::string& key = "LocalSaveData") const {
        if (!fs::exists(prefs())) return std::nullopt;
        const auto json = nlohmann::json::parse(ReadFile(prefs()), nullptr, false);
        if (!json.is_object() || !json.contains(key)) return std::nullopt;
        return json[key].get<std::string>();
    }
    fs::path keyFile() const { return dir / "config" / "codec-key.xml"; }
    // Needs a running host, whose store it writes to. Save() puts the entry on disk at once, so it
    // is there for the next host and for StoredEntry().
    void Store(const std::string& entry) {
        engine::PersistentStore::Current()->SetString("LocalSaveData", entry);
        ASSERT_TRUE(engine::PersistentStore::Current()->Save());
    }

    // Declared before host so that it is destroyed after it: members are destroyed in reverse
    // order, and the host uses the folder.
    const testing_support::TemporaryFolder dir{"global"};
    std::unique_ptr<TestHost> host;
};

TEST_F(GlobalScriptTest, StartLanguageComesFromTheSystemUnlessARecordIsSaved) {
    struct Case {
        engine::SystemLanguage system;
        std::optional<TextLanguage> saved;
        TextLanguage expected;
    };
    const Case cases[] = {
        {engine::SystemLanguage::Japanese, std::nullopt, TextLanguage::Japanese},
        {engine::SystemLanguage::English, std::nullopt, TextLanguage::English},
        {engine::SystemLanguage::Unknown, std::nullopt, TextLanguage::English},
        {engine::SystemLanguage::English, TextLanguage::Japanese, TextLanguage::Japanese},
        {engine::SystemLanguage::Unknown, TextLanguage::Japanese, TextLanguage::Japanese},
        {engine::SystemLanguage::Japanese, TextLanguage::English, TextLanguage::English},
    };
    for (const auto& c : cases) {
        Start(c.system);
        // The rounds share one data folder, so a record stored in an earlier round would otherwise
        // decide this one.
        engine::PersistentStore::Current()->DeleteAll();
        if (c.saved) {
            ::LocalSaveData record;
            record.Language = *c.saved;
            Store(*EncryptionTips::EncryptBigData(SerializeLocalSaveData(record)));
        }
        // The first read does the loading, so the record has to be in the store by now. A saved
        // record wins over the system language, and an Unknown system without a record gives
        // English.
        GlobalScript* global = GlobalScript::Instance();
        EXPECT_EQ(global->Language, c.expected) << static_cast<int>(c.system);
        EXPECT_EQ(global->LocalSaveData.Language, c.expected);
        EXPECT_EQ(GlobalScript::GetLanguage(true), c.expected);
        EXPECT_EQ(GlobalScript::GetLanguage(false), c.expected);
    }
}

TEST_F(GlobalScriptTest, InstanceMakesOneObjectThatSurvivesSceneChangesAndIsRemadeWhenDestroyed) {
    Start();
    engine::Scene* first = host->world().activeScene();
    GlobalScript* global = GlobalScript::Instance();
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->objectName(), "GlobalScript");
    EXPECT_EQ(GlobalScript::Instance(), global);
    EXPECT_EQ(CountObjectsNamed("GlobalScript"), 1);
    EXPECT_EQ(global->sceneObject()->scene(), host->world().persistentScene());

    engine::Scene* next = host->world().CreateScene("Next");
    host->world().ActivateScene(next);
    host->world().SetActiveScene(next);
    // There may be no active scene at first, or it may be the persistent one, whose unloading
    // would take the object along.
    if (first && first != host->world().persistentScene()) host->world().UnloadScene(first);
    host->Step(2);
    EXPECT_EQ(GlobalScript::Instance(), global);
    EXPECT_EQ(CountObjectsNamed("GlobalScript"), 1);

    // From here global points to a destroyed object. The new pointer is not compared with it,
    // since the allocator may hand out the same address again.
    engine::DestroyImmediate(global->sceneObject());
    GlobalScript* again = GlobalScript::Instance();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(CountObjectsNamed("GlobalScript"), 1);
    EXPECT_EQ(again->objectName(), "GlobalScript");
}

TEST_F(GlobalScriptTest, TemplatesAreMadeUnderTheObjectAndNamedAfterTheLastPathPiece) {
    Start();
    // Capturing begins before the first Instance(), as that call makes the templates and logs the
    // missing ones.
    engine::LogCapture log;
    GlobalScript* global = GlobalScript::Instance();
    engine::SceneObject* quit = global->sceneObject()->FindChild("QuitPopupUI");
    ASSERT_NE(quit, nullptr)
        << "UI/QuitPopupUI gives an object named QuitPopupUI under GlobalScript";
    EXPECT_EQ(quit->transform()->position().y, 2.0f) << "the world pose is kept";
    EXPECT_FALSE(global->QuitPopup) << "the template has no QuitPopupUI component";
    ASSERT_NE(global->ChooseMeshFonts(), nullptr);
    EXPECT_EQ(global->ChooseMeshFonts()->objectName(), "ChooseLangaugeMeshFont");
    EXPECT_EQ(global->ChooseMeshFonts()->sceneObject()->parent(), global->sceneObject());
    EXPECT_EQ(global->ChooseFonts(), nullptr);

    // The two templates the fixture lacks: the members stay empty, one line names each.
    EXPECT_EQ(global->AreaCanvas(), nullptr);
    EXPECT_FALSE(global->Popup);
    EXPECT_EQ(
        log.Count("GlobalScript::CreatePreset(): the template 'UI/Area Canvas' cannot be loaded"),
        1);
    EXPECT_EQ(log.Count("GlobalScript::CreatePreset(): the template 'UI/PopupUI' cannot be loaded"),
              1);
    // Two lines in total: the QuitPopupUI template, loaded but without its component, must log
    // nothing under this prefix.
    EXPECT_EQ(log.Count("GlobalScript::CreatePreset()"), 2);
}

TEST(GlobalScriptShippedTest, TheShippedTemplatesGiveEverySharedPiece) {
    engine::Application::SetSystemLanguageOverride(engine::SystemLanguage::English);
    // The host's run puts back at its end the language it found, so the override is ended
    // after the host, however the test ends.
    struct EndOverride {
        ~EndOverride() { engine::Application::SetSystemLanguageOverride(std::nullopt); }
    } endOverride;
    // Built with the default options, unlike Start(), which points the host at the fixture's
    // assets.
    TestHost host;
    GlobalScript* global = GlobalScript::Instance();
    ASSERT_NE(global->AreaCanvas(), nullptr);
    EXPECT_EQ(global->AreaCanvas()->name(), "Area Canvas");
    EXPECT_NE(global->AreaCanvas()->FindChildComponent<engine::RectTransform>("AdArea"), nullptr);
    EXPECT_TRUE(global->Popup);
    EXPECT_TRUE(global->QuitPopup);
    ASSERT_NE(global->ChooseMeshFonts(), nullptr);
    EXPECT_NE(global->ChooseMeshFonts()
                  ->GetCurrent(ChooseLangaugeMeshFont::Style::Outline, TextLanguage::Japanese)
                  .fontAsset,
              nullptr);
    EXPECT_EQ(global->GetMessage("Home.Start"), "Start");

    global->SoundInitialize();
    ASSERT_TRUE(global->SE);
    EXPECT_FALSE(global->SE->enabled());
    EXPECT_FALSE(global->SE->sceneObject()->activeSelf());
    EXPECT_EQ(global->SE->sceneObject()->parent(), global->sceneObject());
    // Music and Voice are checked only when set, and are cast to their common base so that one
    // loop can take both types.
    for (engine::Behaviour* music : {static_cast<engine::Behaviour*>(global->Music.Get()),
                                     static_cast<engine::Behaviour*>(global->Voice.Get())})
        if (music) {
            EXPECT_FALSE(music->enabled());
            EXPECT_FALSE(music->sceneObject()->activeSelf());
        }
}

TEST_F(GlobalScriptTest, AnActiveObjectOfTheNameIsUsedInsteadOfTheTemplate) {
    Start();
    // Both objects have to exist before the first Instance(), which looks for an active object of
    // the name before it makes one from a template.
    engine::SceneObject* fonts = host->MakeObject("ChooseLangaugeMeshFont");
    auto* table = fonts->AddComponent<ChooseLangaugeMeshFont>();
    // Has no QuitPopupUI component, yet being found by name is enough to keep the template from
    // being made.
    host->MakeObject("QuitPopupUI");
    GlobalScript* global = GlobalScript::Instance();
    EXPECT_EQ(global->ChooseMeshFonts(), table);
    EXPECT_EQ(global->sceneObject()->FindChild("ChooseLangaugeMeshFont"), nullptr)
        << "nothing new is made";
    EXPECT_EQ(global->sceneObject()->FindChild("QuitPopupUI"), nullptr);
    EXPECT_FALSE(global->QuitPopup) << "the found object lacks the kind: the member stays empty";
    EXPECT_EQ(CountObjectsNamed("QuitPopupUI"), 1);
}

TEST_F(GlobalScriptTest, TheDelayedRoutineActsAtItsThirdResumption) {
    Start();
    engine::LogCapture log;
    const char* line =
        "GlobalScript::DelayInitializeCoroutin(): there is no area canvas; no banner is requested";
    // The first read starts the routine and each step resumes it once, so two steps must log
    // nothing and the third must log the line. The fixture has no area canvas, which makes that
    // line the visible sign that the routine acted.
    GlobalScript::Instance();
    EXPECT_FALSE(log.Contains(line)) << "never in the frame of the first read";
    host->Step(2);
    EXPECT_FALSE(log.Contains(line));
    host->Step(1);
    EXPECT_EQ(log.Count(line), 1);
    host->Step(5);
    EXPECT_EQ(log.Count(line), 1) << "the routine acts once and ends";
}

TEST_F(GlobalScriptTest, TheBannerIsRequestedForTheAdAreaAtTheThirdResumption) {
    Start();
    // The records are static and outlast a host, so they are cleared before the test and again
    // after it.
    engine::AdNetwork::ClearRecords();
    engine::SceneObject* canvasObject = host->MakeObject("Area Canvas");
    canvasObject->ReplaceTransform(std::make_unique<engine::RectTransform>());
    canvasObject->AddComponent<engine::Canvas>();
    engine::SceneObject* area = host->MakeObject("AdArea", canvasObject);
    area->ReplaceTransform(std::make_unique<engine::RectTransform>());
    // The cast is valid because the transform was just replaced with a RectTransform; transform()
    // gives only the base type.
    auto* rect = static_cast<engine::RectTransform*>(area->transform());
    // Anchors (0, 0) to (1, 0) tie the area to the parent's whole bottom edge, and a width delta
    // of 0 adds nothing to that width. With the pivot at y 0 its height of 100 grows upwards.
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 0};
    rect->pivot = {0.5f, 0};
    rect->sizeDelta = {0, 100};

    GlobalScript* global = GlobalScript::Instance();
    ASSERT_EQ(global->AreaCanvas(), canvasObject);
    host->Step(2);
    EXPECT_TRUE(engine::AdNetwork::requests().empty()) << "not before the third resumption";
    host->Step(1);
    ASSERT_EQ(engine::AdNetwork::requests().size(), 1u);
    const auto& request = engine::AdNetwork::requests().front();
    EXPECT_GT(request.size.width, 0);
    EXPECT_GT(request.size.height, 0);
    EXPECT_GT(request.y, 0) << "the area sits at the bottom, measured from the top";
    host->Step(5);
    EXPECT_EQ(engine::AdNetwork::requests().size(), 1u) << "one request, then the routine ends";
    engine::AdNetwork::ClearRecords();
}

TEST_F(GlobalScriptTest, SavedSettingsComeBackUnchangedAfterARestart) {
    Start(engine::SystemLanguage::English);
    {
        GlobalScript* global = GlobalScript::Instance();
        EXPECT_FALSE(StoredEntry()) << "nothing is written before the first save";
        EXPECT_TRUE(global->AdsConsent.FirstFlag);
        // Language and AdsConsent are members beside LocalSaveData; the save has to take them into
        // the record, or they would be lost at the restart. The values 2.5 and 0.25 are exact in
        // binary, so the checks after the restart can use equality.
        global->Language = TextLanguage::Japanese;
        global->LocalSaveData.Options.MtDistance = 2.5f;
        global->LocalSaveData.Options.IsFrontCamera = true;
        global->LocalSaveData.Options.IsNear = false;
        global->LocalSaveData.SEVolume = 0.25f;
        global->AdsConsent.FirstFlag = false;
        global->AdsConsent.IsPersonalized = true;
        global->SavingLocalData();
        ASSERT_TRUE(StoredEntry());
    }
    // The system language stays English, so Japanese can only come from the stored record. The
    // earlier pointer is confined to its block because this call destroys its object.
    Start(engine::SystemLanguage::English);
    GlobalScript* global = GlobalScript::Instance();
    EXPECT_EQ(global->Language, TextLanguage::Japanese)
        << "a stored 22 wins over the system language";
    EXPECT_EQ(global->LocalSaveData.Options.MtDistance, 2.5f);
    EXPECT_TRUE(global->LocalSaveData.Options.IsFrontCamera);
    EXPECT_FALSE(global->LocalSaveData.Options.IsNear);
    EXPECT_EQ(global->LocalSaveData.SEVolume, 0.25f);
    EXPECT_FALSE(global->AdsConsent.FirstFlag);
    EXPECT_TRUE(global->AdsConsent.IsPersonalized);
    EXPECT_EQ(global->GetMessage("Home.Title"), "タイトル");
}

TEST_F(GlobalScriptTest, ASaveBeforeTheConsentAnswerKeepsTheQuestionOpen) {
    Start();
    // The flag starts as true, and saving must not count as an answer, or the consent question
    // would not be asked after the restart.
    GlobalScript::Instance()->SavingLocalData();
    Start();
    EXPECT_TRUE(GlobalScript::Instance()->AdsConsent.FirstFlag);
    EXPECT_TRUE(GlobalScript::Instance()->LocalSaveData.AdsConsentFirstFlag);
}

// What a save leaves in prefs.json decrypts with the stock OpenSSL tool and the key in PEM
// form to exactly the record's stored JSON.
TEST_F(GlobalScriptTest, TheStoredEntryDecryptsWithOpensslToTheExactJson) {
    // A Japanese system gives the fresh record the language 22 that the JSON below expects.
    Start(engine::SystemLanguage::Japanese);
    GlobalScript::Instance()->SavingLocalData();
    const auto entry = StoredEntry();
    ASSERT_TRUE(entry);
    const auto blocks = EncryptionTips::FromBase64(*entry);
    ASSERT_TRUE(blocks);
    // The JSON below is 192 bytes long, under the 245 that one block holds. A record grown past
    // that limit would take two blocks, while the tool call below decrypts just one.
    ASSERT_EQ(blocks->size(), 256u) << "the record fits one block";

    const auto key = CodecKey::LoadPrivateKey(dir / "config" / "codec-key.xml");
    ASSERT_TRUE(key);
    const fs::path pem = dir / "key.pem", block = dir / "block.bin", plain = dir / "plain.json";
    FILE* pemFile = std::fopen(pem.c_str(), "w");
    ASSERT_NE(pemFile, nullptr);
    ASSERT_EQ(PEM_write_PrivateKey(pemFile, key.get(), nullptr, nullptr, 0, nullptr, nullptr), 1);
    // Closing flushes the PEM, and the temporary stream below ends with its statement, so both
    // files are complete when openssl reads them.
    std::fclose(pemFile);
    std::ofstream(block, std::ios::binary)
        .write(reinterpret_cast<const char*>(blocks->data()), 256);

    const std::string command = "openssl pkeyutl -decrypt -inkey '" + pem.string() +
                                "' -pkeyopt rsa_padding_mode:pkcs1 -in '" + block.string() +
                                "' -out '" + plain.string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The text is compared whole, so the order of the members and the form of the numbers, such as
    // 1000.0, are part of the stored format.
    EXPECT_EQ(ReadFile(plain),
              "{\"Language\":22,\"BGMVolume\":0.5,\"SEVolume\":0.5,\"VoiceVolume\":1.0,"
              "\"AdsConsentFirstFlag\":true,"
              "\"AdsConsentIsPersonalized\":false,\"Options\":{\"IsFrontCamera\":false,"
              "\"MtDistance\":1000.0,"
              "\"IsNear\":true}}");
}

TEST_F(GlobalScriptTest, UnusableEntriesGiveAFreshRecordAndStayUntilTheNextSave) {
    Start();
    // Short enough for one block of 344 characters, so the cuts below leave 336 and 340
    // characters: still whole groups of four, but 252 and 255 bytes instead of 256.
    const std::string good = *EncryptionTips::EncryptBigData(
        "{\"Language\":22,\"Options\":{\"MtDistance\":3.0,\"IsNear\":false},"
        "\"AdsConsentFirstFlag\":false}");

    // A block made with another key pair.
    const auto otherKey = CodecKey::GeneratePrivateKeyText();
    ASSERT_TRUE(otherKey);
    std::ofstream(dir / "other-key.xml") << *otherKey;
    // The key is switched for this one encryption and then returned to the default path, so that
    // the loads below use the test key.
    EncryptionTips::SetKeyFile(dir / "other-key.xml");
    const std::string wrongKey =
        *EncryptionTips::EncryptBigData(SerializeLocalSaveData(::LocalSaveData()));
    EncryptionTips::SetKeyFile({});

    struct Case {
        const char* what;
        std::string entry;
    };
    // The cases fail at successive stages: Base64, block length, decryption, JSON parsing, then
    // the shape and the types of the JSON. Empty plaintext encrypts to an empty entry, which
    // counts as nothing stored: it is neither logged nor kept aside.
    const Case cases[] = {
        {"not Base64", "this is not base64!"},
        {"truncated", good.substr(0, good.size() - 8)},
        {"a block short", good.substr(0, 340)},
        {"another key", wrongKey},
        {"not JSON", *EncryptionTips::EncryptBigData("hello, settings")},
        {"JSON of another shape", *EncryptionTips::EncryptBigData("[10, 0.5]")},
        {"a member of the wrong type",
         *EncryptionTips::EncryptBigData("{\"Language\":\"Japanese\"}")},
        {"empty plaintext", *EncryptionTips::EncryptBigData("")},
    };
    for (const auto& c : cases) {
        Start(engine::SystemLanguage::English);
        // Also removes the entry kept aside in the round before, so that each bad entry is the
        // first one and gets the number 1.
        engine::PersistentStore::Current()->DeleteAll();
        Store(c.entry);
        engine::LogCapture log;
        GlobalScript* global = GlobalScript::Instance();
        EXPECT_EQ(SerializeLocalSaveData(global->LocalSaveData),
                  SerializeLocalSaveData(::LocalSaveData()))
            << c.what;
        EXPECT_EQ(global->Language, TextLanguage::English) << c.what;
        EXPECT_TRUE(global->AdsConsent.FirstFlag) << c.what;
        EXPECT_EQ(StoredEntry(), c.entry) << c.what << ": loading leaves the entry alone";
        const bool unusable = !c.entry.empty();
        EXPECT_EQ(log.Count("GlobalScript::LoadingLocalData(): the stored settings "),
                  unusable ? 1 : 0)
            << c.what;
        if (unusable)
            EXPECT_TRUE(
                log.Contains("; using fresh settings, and the entry is kept as "
                             "\"LocalSaveData.unreadable-1\""))
                << c.what;
        global->SavingLocalData();
        ASSERT_TRUE(StoredEntry()) << c.what;
        EXPECT_NE(*StoredEntry(), c.entry) << c.what;
        EXPECT_TRUE(
            DeserializeLocalSaveData(EncryptionTips::DecryptBigData(*StoredEntry()).value_or("")))
            << c.what << ": the save replaced it with a readable record";
        // ... and kept the old one beside it.
        if (unusable) EXPECT_EQ(StoredEntry("LocalSaveData.unreadable-1"), c.entry) << c.what;
    }

    // The control: the uncut entry loads, so the failures of its shortened copies come from the
    // cutting. The values checked differ from those of a fresh record, which shows that they were
    // read from the entry.
    Start(engine::SystemLanguage::English);
    Store(good);
    EXPECT_EQ(GlobalScript::Instance()->Language, TextLanguage::Japanese)
        << "the control entry loads";
    EXPECT_EQ(GlobalScript::Instance()->LocalSaveData.Options.MtDistance, 3.0f);
    EXPECT_FALSE(GlobalScript::Instance()->AdsConsent.FirstFlag);
}

TEST_F(GlobalScriptTest, AnUnknownStoredMemberIsDroppedAtTheNextSave) {
    Start();
    Store(
        *EncryptionTips::EncryptBigData("{\"Language\":10,\"Extra\":[1,2],\"VoiceVolume\":0.75}"));
    GlobalScript* global = GlobalScript::Instance();
    EXPECT_EQ(global->LocalSaveData.VoiceVolume, 0.75f);
    // The save writes the record as it is in memory, which has no place for Extra, so the member
    // cannot survive.
    global->SavingLocalData();
    const auto json = EncryptionTips::DecryptBigData(*StoredEntry());
    ASSERT_TRUE(json);
    EXPECT_EQ(json->find("Extra"), std::string::npos);
    EXPECT_NE(json->find("\"VoiceVolume\":0.75"), std::string::npos);
}

TEST_F(GlobalScriptTest, AFailedEncryptionWritesNothingAndKeepsTheOldEntry) {
    Start();
    GlobalScript* global = GlobalScript::Instance();
    global->SavingLocalData();
    const auto before = StoredEntry();
    ASSERT_TRUE(before);
    // The whole file is compared later, so a change to another entry would show as well.
    const std::string prefsBefore = ReadFile(prefs());

    // No key can be had where a file stands in for the key's folder.
    std::ofstream(dir / "not-a-folder") << "x";
    // A regular file cannot contain another file, so creating the key fails whatever rights the
    // test runs with.
    EncryptionTips::SetKeyFile(dir / "not-a-folder" / "codec-key.xml");
    engine::LogCapture log;
    global->Language = TextLanguage::Japanese;
    global->SavingLocalData();
    EXPECT_EQ(log.Count("GlobalScript::SavingLocalData(): the settings could not be encrypted; the "
                        "stored entry is kept"),
              1);
    EXPECT_EQ(ReadFile(prefs()), prefsBefore);
    // The live store is checked besides the file: a value set there but not saved would reach the
    // disk with the next save.
    EXPECT_EQ(engine::PersistentStore::Current()->GetString("LocalSaveData"), *before);
}

// A second, unrelated entry in the store, sound or not, costs nothing of the settings: they
// load and the consent question stays answered.
TEST_F(GlobalScriptTest, AnUnrelatedEntryInTheStoreKeepsTheSettings) {
    Start();
    GlobalScript::Instance()->AdsConsent.FirstFlag = false;
    GlobalScript::Instance()->Language = TextLanguage::Japanese;
    GlobalScript::Instance()->SavingLocalData();
    const std::string entry = StoredEntry().value();
    // The host is ended before prefs.json is rewritten by hand, so that no running store works on
    // the file at the same time.
    host.reset();
    // In the second text C3 opens a two-byte sequence but 0x28 is no continuation byte, so the
    // file as a whole is not valid UTF-8; the settings entry must be found even so.
    const std::pair<const char*, std::string> files[] = {
        {"a number", "{\"LocalSaveData\":\"" + entry + "\",\"Other\":1}"},
        {"bad UTF-8", "{\"LocalSaveData\":\"" + entry + "\",\"Other\":\"\xC3\x28\"}"},
    };
    for (const auto& [what, text] : files) {
        SCOPED_TRACE(what);
        std::ofstream(prefs(), std::ios::trunc) << text;
        Start();
        GlobalScript* global = GlobalScript::Instance();
        EXPECT_EQ(global->Language, TextLanguage::Japanese);
        EXPECT_FALSE(global->AdsConsent.FirstFlag) << "the consent question is not asked again";
        global->SavingLocalData();
        // The file is read once the host has ended. By then the save has written the settings
        // again and left the other entry out.
        host.reset();
        EXPECT_FALSE(StoredEntry("Other"));
        EXPECT_TRUE(StoredEntry());
    }
}

// A key file that others may read is made private when the settings are loaded at start,
// before any save needs it.
TEST_F(GlobalScriptTest, TheKeyFileIsMadePrivateAtStart) {
    fs::permissions(keyFile(), fs::perms::owner_read | fs::perms::owner_write |
                                   fs::perms::group_read | fs::perms::others_read);
    Start();
    // The capture starts after the host, so the one line counted below shows that Instance()
    // tightens the file. No settings are stored yet: the key file must be looked at even when
    // there is nothing to decrypt.
    engine::LogCapture log;
    GlobalScript::Instance();
    EXPECT_EQ(fs::status(keyFile()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(log.Count("CodecKey: " + keyFile().string() + " was open to other users"), 1);
}

// With a public exponent of 1, "encrypting" left the settings in clear text in the store.
TEST_F(GlobalScriptTest, AKeyFileWithAForgedExponentIsNeverUsed) {
    std::string text = ReadFile(keyFile());
    const std::string exponent = "<Exponent>AQAB</Exponent>";
    // AQAB is Base64 for 65537 and AQ== for 1. Raising a number to the power 1 leaves it as it is,
    // so a block made with such a key would contain the JSON, and the search for "Language" below
    // would find it. The exponent must be present in the fixture's file, as replace() throws when
    // find() gives npos.
    text.replace(text.find(exponent), exponent.size(), "<Exponent>AQ==</Exponent>");
    std::ofstream(keyFile(), std::ios::trunc) << text;
    Start();
    engine::LogCapture log;
    GlobalScript::Instance()->SavingLocalData();
    EXPECT_EQ(log.Count("moved it to " + keyFile().string() + ".corrupt-1 and made a new key pair"),
              1);
    const auto bytes = EncryptionTips::FromBase64(StoredEntry().value());
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()).find("\"Language\""), std::string::npos)
        << "no clear text in the store";
    // The entry must load after a restart too, which shows that the new pair itself was written to
    // the key file.
    Start();
    EXPECT_TRUE(GlobalScript::Instance()->LocalSaveData.AdsConsentFirstFlag);
    EXPECT_TRUE(DeserializeLocalSaveData(EncryptionTips::DecryptBigData(*StoredEntry()).value()));
}

// A link to nowhere in place of the key file used to make every save fail ("cannot create:
// File exists"). Now the link is kept aside, the entry it cannot read is kept in the store,
// and the settings are saved and load again.
TEST_F(GlobalScriptTest, ADanglingKeyLinkIsReplacedAndSettingsCanBeSavedAgain) {
    // An entry stored with the test key by an earlier run; this process never used the key,
    // as a new start would not have.
    std::string oldEntry = ReadFile(kFixtures / "codec/default-record.txt");
    while (!oldEntry.empty() && oldEntry.back() == '\n') oldEntry.pop_back();
    // This host just puts the entry into the store and ends; Instance() is not called, so nothing
    // loads the key before the link takes its place. The trailing newlines were cut because the
    // strict Base64 decoder rejects line breaks, and here the missing key alone should make the
    // entry unreadable.
    Start();
    Store(oldEntry);
    host.reset();
    // create_symlink() fails where a file already exists, so the key is removed first.
    fs::remove(keyFile());
    fs::create_symlink(dir / "config" / "gone.xml", keyFile());

    Start();
    engine::LogCapture log;
    GlobalScript* global = GlobalScript::Instance();
    EXPECT_EQ(log.Count(keyFile().string() + ": is a link to a missing file; moved it to " +
                        keyFile().string() + ".corrupt-1 and made a new key pair"),
              1);
    EXPECT_EQ(log.Count("GlobalScript::LoadingLocalData(): the stored settings cannot be "
                        "decrypted; using fresh settings, and the entry is kept as "
                        "\"LocalSaveData.unreadable-1\""),
              1);
    // is_symlink() looks at the link itself; exists() would follow it and find nothing.
    EXPECT_TRUE(fs::is_symlink(keyFile().string() + ".corrupt-1"));
    global->AdsConsent.FirstFlag = false;
    global->SavingLocalData();
    EXPECT_EQ(StoredEntry("LocalSaveData.unreadable-1"), oldEntry);

    // A fresh record has the consent flag set, so false after this restart can only come from the
    // saved entry, read with the new pair.
    Start();
    EXPECT_FALSE(GlobalScript::Instance()->AdsConsent.FirstFlag) << "the save was kept";
    EXPECT_FALSE(fs::exists(dir / "config" / "gone.xml")) << "nothing was made through the link";
}

// Entries that cannot be read are kept, each once, the newest few.
TEST_F(GlobalScriptTest, UnreadableEntriesAreKeptOnceEachAndTheNewestFew) {
    // Each round puts a new unreadable entry in place and loads it twice, with a save and a
    // restart between. The save replaces the entry, so Store() has to put it back for the second
    // load.
    for (int i = 1; i <= 5; ++i) {
        Start();
        const std::string bad = "not an entry " + std::to_string(i);
        Store(bad);
        for (int again = 0; again < 2; ++again) {  // the same entry twice: kept once
            Start();
            GlobalScript::Instance()->SavingLocalData();
            Store(bad);
        }
    }
    Start();
    GlobalScript::Instance();
    std::vector<std::string> kept;
    for (const auto& key : engine::PersistentStore::Current()->Keys())
        if (key != "LocalSaveData")
            kept.push_back(key + "=" + engine::PersistentStore::Current()->GetString(key));
    // The numbers in the names go on counting when old entries are dropped: of five entries the
    // last three remain, under 3 to 5. The comparison also depends on the order in which Keys()
    // lists them.
    EXPECT_EQ(kept, (std::vector<std::string>{"LocalSaveData.unreadable-3=not an entry 3",
                                              "LocalSaveData.unreadable-4=not an entry 4",
                                              "LocalSaveData.unreadable-5=not an entry 5"}));
}

TEST_F(GlobalScriptTest, WithoutACatalogueEveryIdComesBack) {
    Start();
    fs::path assets = dir / "assets";
    fs::create_directories(assets);
    host.reset();
    // Start() cannot serve here, since it fixes the asset folder to the fixture's; this host gets
    // an empty one on the same data folder.
    testing_support::TestHostOptions options;
    options.assets = assets;
    options.dataDir = dir;
    host = std::make_unique<TestHost>(options);
    engine::LogCapture log;
    GlobalScript* global = GlobalScript::Instance();
    EXPECT_TRUE(log.Contains("GlobalScript::Initialize(): no catalogue 'MessageList'"));
    EXPECT_EQ(global->GetMessage("Home.Title"), "Home.Title");
    EXPECT_EQ(global->GetMessage(""), "");
}

TEST_F(GlobalScriptTest, MessagesFollowTheCurrentLanguage) {
    Start();
    GlobalScript* global = GlobalScript::Instance();
    EXPECT_EQ(global->GetMessage("Home.Start"), "Start");
    // GetMessage() must look at the member at the time of the call, so a plain assignment is
    // enough to switch. Unknown gives the English text.
    global->Language = TextLanguage::Japanese;
    EXPECT_EQ(global->GetMessage("Home.Start"), "スタート");
    global->Language = TextLanguage::Unknown;
    EXPECT_EQ(global->GetMessage("Home.Start"), "Start");
    // The quotes are part of the id: it matches no message and comes back whole, as an unknown id
    // does.
    EXPECT_EQ(global->GetMessage("x' or '1'='1"), "x' or '1'='1");
}

}  // namespace

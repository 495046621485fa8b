#include "app/core/global_script.h"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/audio/se_control.h"
#include "app/core/codec_key.h"
#include "app/core/constant_values.h"
#include "app/core/encryption_tips.h"
#include "app/core/local_save_data_json.h"
#include "app/localisation/choose_ex_id_text_langauge.h"
#include "app/localisation/choose_ex_id_text_mesh_langauge.h"
#include "app/localisation/choose_ex_text_langauge.h"
#include "app/localisation/choose_ex_text_mesh_langauge.h"
#include "app/localisation/choose_id_text_langauge.h"
#include "app/localisation/choose_id_text_mesh_langauge.h"
#include "app/localisation/choose_object_langauge.h"
#include "app/localisation/choose_text_langauge.h"
#include "app/localisation/choose_text_mesh_langauge.h"
#include "app/localisation/message_catalogue.h"
#include "app/services/ad_mob_helper.h"
#include "app/services/display_metrics_android.h"
#include "app/services/safe_area_helper.h"
#include "app/ui/dialogs/popup_ui.h"
#include "app/ui/dialogs/quit_popup_ui.h"
#include "engine/core/instantiate.h"
#include "engine/core/log.h"
#include "engine/core/object_lookup.h"
#include "engine/core/resources.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"
#include "engine/platform/application.h"
#include "engine/platform/persistent_store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace {

constexpr const char* kObjectName = "GlobalScript";
constexpr const char* kCatalogueResource = "MessageList";
constexpr const char* kAdAreaName = "AdArea";
constexpr const char* kStoreKey = "LocalSaveData";

// Entries that could not be read are kept under these keys, numbered, the newest few.
constexpr std::string_view kUnreadablePrefix = "LocalSaveData.unreadable-";
constexpr int kKeptUnreadable = 3;

// The number of a kept entry's key, or -1 when the key is no such entry.
long UnreadableNumber(std::string_view key) {
    if (key.size() <= kUnreadablePrefix.size() ||
        key.substr(0, kUnreadablePrefix.size()) != kUnreadablePrefix)
        return -1;
    long number = 0;
    for (const char c : key.substr(kUnreadablePrefix.size())) {
        if (c < '0' || c > '9' || number > 100000000) return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

// Keeps `entry` in the store under the next "LocalSaveData.unreadable-N" (unless a kept one
// already holds it) and drops the oldest beyond the few kept; returns its key. It reaches the
// file with the next save, together with the entry that replaces it.
std::string KeepUnreadableEntry(engine::PersistentStore& store, const std::string& entry) {
    std::vector<std::pair<long, std::string>> kept;
    for (const auto& key : store.Keys()) {
        const long number = UnreadableNumber(key);
        if (number < 0) continue;
        if (store.GetString(key) == entry) return key;
        kept.emplace_back(number, key);
    }
    std::sort(kept.begin(), kept.end());
    const std::string key =
        std::string(kUnreadablePrefix) + std::to_string(kept.empty() ? 1 : kept.back().first + 1);
    store.SetString(key, entry);
    kept.emplace_back(0, key);
    for (size_t i = 0; i + kKeptUnreadable < kept.size(); ++i) store.DeleteKey(kept[i].second);
    return key;
}

std::string_view LastPathPiece(std::string_view name) {
    const auto slash = name.rfind('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

template <class T>
void SetupFirst(const engine::Ref<engine::SceneObject>& object) {
    // The object may have been destroyed by an earlier Setup of this broadcast.
    if (!object) return;
    if (auto* component = object->GetComponent<T>()) component->Setup();
}

}  // namespace

engine::Ref<GlobalScript> GlobalScript::instance;

GlobalScript* GlobalScript::Instance() {
    if (instance) return instance.Get();
    engine::SceneObject* object = engine::SceneObject::Create(kObjectName);
    GlobalScript* made = object->AddComponent<GlobalScript>();
    // Stored before Initialize: components that wake inside its templates and ask for the
    // instance get this one instead of starting a second.
    instance = made;
    made->Initialize();
    engine::DontDestroyOnLoad(object);
    return made;
}

void GlobalScript::Initialize() {
    Language = engine::Application::systemLanguage() == engine::SystemLanguage::Japanese
                   ? TextLanguage::Japanese
                   : TextLanguage::English;
    LocalSaveData.Language = Language;

    LoadingLocalData();

    std::string error;
    if (auto catalogue = engine::Resources::Load<engine::TextAsset>(kCatalogueResource, &error)) {
        const std::string fault = MessageCatalogue::Load(MessageXml, catalogue->text());
        if (!fault.empty())
            engine::LogWarning("GlobalScript::Initialize(): the catalogue '" +
                               std::string(kCatalogueResource) + "' is not valid XML (" + fault +
                               "); texts show their ids");
    } else {
        engine::LogWarning("GlobalScript::Initialize(): no catalogue '" +
                           std::string(kCatalogueResource) + "'; texts show their ids");
    }

    areaCanvas_ = CreatePreset<engine::SceneObject>(ConstantValues::AssetNameOfAreaCanvas);
    Popup = CreatePreset<PopupUI>(ConstantValues::AssetNameOfPopupUI);
    QuitPopup = CreatePreset<QuitPopupUI>(ConstantValues::AssetNameOfQuitPopupUI);
    chooseMeshFonts_ =
        CreatePreset<ChooseLangaugeMeshFont>(ConstantValues::AssetNameOfChooseLangaugeMeshFont);

    engine::Resources::UnloadUnusedAssets();

    StartRoutine(DelayInitializeCoroutin());
}

void GlobalScript::SoundInitialize() {
    // The home screen calls this at every start. Disable() leaves a controller's object
    // inactive, where CreatePreset's lookup of active objects cannot see it, so the ones an
    // earlier call made are kept instead of piling up new ones.
    if (!Music) Music = CreatePreset<MusicControl>(ConstantValues::AssetNameOfMusicControl);
    if (Music) Music->Disable();
    if (!SE) SE = CreatePreset<SEControl>(ConstantValues::AssetNameOfSEControl);
    if (SE) SE->Disable();
    if (!Voice)
        Voice = CreatePreset<Vorlent::VoiceControl>(ConstantValues::AssetNameOfVoiceControl);
    if (Voice) Voice->Disable();
    engine::Resources::UnloadUnusedAssets();
}

template <class T>
T* GlobalScript::CreatePreset(std::string_view name) {
    static_assert(std::is_same_v<T, engine::SceneObject> || std::is_base_of_v<engine::Component, T>,
                  "a preset is a scene object or a component");
    const std::string objectName(LastPathPiece(name));
    if (engine::SceneObject* found =
            objectName.empty() ? nullptr : engine::SceneObject::Find(objectName)) {
        if constexpr (std::is_same_v<T, engine::SceneObject>)
            return found;
        else
            return found->GetComponent<T>();
    }

    std::string error;
    engine::SceneObject* prototype = engine::Resources::LoadTemplate(std::string(name), &error);
    if (!prototype) {
        // Every preset is a piece the application needs (the popup is the only way to give
        // consent): the run ends with a failure instead of going on with a screen that
        // cannot be used.
        engine::Resources::ReportRequiredAssetFailure(
            "GlobalScript::CreatePreset(): the template '" + std::string(name) +
            "' cannot be loaded: " + error);
        return nullptr;
    }
    engine::SceneObject* copy = engine::Instantiate(prototype);
    if (!copy) return nullptr;
    copy->SetParent(sceneObject(), true);
    copy->SetName(objectName);
    if constexpr (std::is_same_v<T, engine::SceneObject>)
        return copy;
    else
        return copy->GetComponentInChildren<T>(true);
}

engine::Routine GlobalScript::DelayInitializeCoroutin() {
    co_await engine::NextFrame();
    co_await engine::NextFrame();
    co_await engine::NextFrame();

    engine::SceneObject* area = AreaCanvas();
    auto* canvas = area ? area->GetComponent<engine::Canvas>() : nullptr;
    auto* rect = area ? area->FindChildComponent<engine::RectTransform>(kAdAreaName) : nullptr;
    if (!canvas || !rect) {
        engine::LogWarning(std::string("GlobalScript::DelayInitializeCoroutin(): ") +
                           (!area     ? "there is no area canvas"
                            : !canvas ? "the area canvas has no canvas"
                                      : "the area canvas has no 'AdArea'") +
                           "; no banner is requested");
        co_return;
    }
    const engine::Rect screenRect =
        SafeAreaHelper::RectTransformToScreen(canvas, rect, DisplayMetricsAndroid::ScaledDensity());
    AdMobHelper::RequestBanner(screenRect);
}

void GlobalScript::LoadingLocalData() {
    // Made private again at start when others could read it, whether or not it is used now.
    CodecKey::TightenFileMode(EncryptionTips::KeyFile());
    if (!keyPreparation_)
        keyPreparation_ = std::make_unique<CodecKey::Preparation>(EncryptionTips::KeyFile());

    engine::PersistentStore* store = engine::PersistentStore::Current();
    if (!store)
        engine::LogError(
            "GlobalScript::LoadingLocalData(): there is no persistent store; using fresh settings");
    const std::string stored = store ? store->GetString(kStoreKey, "") : std::string();
    if (stored.empty()) {
        ResettingLocalData();
        return;
    }

    std::optional<::LocalSaveData> record;
    const char* problem = nullptr;
    const auto decoded = EncryptionTips::DecryptBigData(stored);
    if (!decoded)
        problem = "cannot be decrypted";
    else if (!(record = DeserializeLocalSaveData(*decoded)))
        // Decrypts but is no record of ours: as unusable as an entry that does not decode.
        problem = "are not a settings record";
    if (problem) {
        // The next save writes a new entry: keep this one beside it rather than lose it.
        engine::LogWarning("GlobalScript::LoadingLocalData(): the stored settings " +
                           std::string(problem) +
                           "; using fresh settings, and the entry is kept as \"" +
                           KeepUnreadableEntry(*store, stored) + "\"");
        ResettingLocalData();
        return;
    }
    LocalSaveData = *record;
    Language = LocalSaveData.Language;
    AdsConsent.FirstFlag = LocalSaveData.AdsConsentFirstFlag;
    AdsConsent.IsPersonalized = LocalSaveData.AdsConsentIsPersonalized;
}

void GlobalScript::ResettingLocalData() {
    ::LocalSaveData fresh;
    fresh.Language = Language;
    LocalSaveData = fresh;
}

void GlobalScript::SavingLocalData() {
    LocalSaveData.Language = Language;
    LocalSaveData.AdsConsentFirstFlag = AdsConsent.FirstFlag;
    LocalSaveData.AdsConsentIsPersonalized = AdsConsent.IsPersonalized;

    engine::PersistentStore* store = engine::PersistentStore::Current();
    if (!store) {
        engine::LogError(
            "GlobalScript::SavingLocalData(): there is no persistent store; the settings are not "
            "saved");
        return;
    }
    const auto encrypted = EncryptionTips::EncryptBigData(SerializeLocalSaveData(LocalSaveData));
    if (!encrypted) {
        // Writing anything else would lose the last good settings.
        engine::LogWarning(
            "GlobalScript::SavingLocalData(): the settings could not be encrypted; the stored "
            "entry is "
            "kept");
        return;
    }
    store->SetString(kStoreKey, *encrypted);
    store->Save();
}

TextLanguage GlobalScript::GetLanguage(bool) {
    GlobalScript* global = Instance();
    return global ? global->Language : TextLanguage::English;
}

std::string GlobalScript::GetMessage(const std::string& id) const {
    return MessageCatalogue::GetMessage(MessageXml, id, Language);
}

void GlobalScript::ChangeLanguage() {
    std::vector<engine::Ref<engine::SceneObject>> objects;
    for (engine::SceneObject* object : engine::AllObjects(true)) objects.emplace_back(object);
    // Each kind from step 5 on derives from the one four above it, so those components are
    // reached twice; Setup gives the same result however often it runs.
    for (const auto& object : objects) {
        SetupFirst<ChooseTextLangauge>(object);
        SetupFirst<ChooseIdTextLangauge>(object);
        SetupFirst<ChooseTextMeshLangauge>(object);
        SetupFirst<ChooseIdTextMeshLangauge>(object);
        SetupFirst<ChooseExTextLangauge>(object);
        SetupFirst<ChooseExIdTextLangauge>(object);
        SetupFirst<ChooseExTextMeshLangauge>(object);
        SetupFirst<ChooseExIdTextMeshLangauge>(object);
        SetupFirst<ChooseObjectLangauge>(object);
    }
}

void RegisterGlobalScriptTypes() {
    engine::TypeRegistry::Get().Component<GlobalScript>("GlobalScript");
}

// The application-wide object: the current language, the settings record, the message
// catalogue, the consent state and the shared pieces made from templates. Made on first
// use of Instance() and kept across scene changes.
#pragma once

#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "app/audio/music_control.h"
#include "app/audio/voice_control.h"
#include "app/core/codec_key.h"
#include "app/core/local_save_data.h"
#include "app/localisation/choose_langauge_font.h"
#include "app/localisation/choose_langauge_mesh_font.h"
#include "app/localisation/text_language.h"
#include "app/ui/dialogs/ads_consent_helper.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"

// Callers that use these members include their headers.
class PopupUI;
class QuitPopupUI;
class SEControl;

class GlobalScript : public engine::Behaviour {
public:
    /// The one application object; made, stored, initialised and kept across scene changes
    /// on the first call, and again after the previous one was destroyed.
    static GlobalScript* Instance();

    GlobalScript() = default;
    GlobalScript(const GlobalScript&) = delete;
    GlobalScript& operator=(const GlobalScript&) = delete;

    /// The current language.
    TextLanguage Language = TextLanguage::English;
    /// The settings record; replaced as a whole when settings are loaded or reset.
    ::LocalSaveData LocalSaveData;
    /// The per-language mesh-font table made from its template (null until then).
    ChooseLangaugeMeshFont* ChooseMeshFonts() const { return chooseMeshFonts_.Get(); }
    /// The per-language font table of plain labels; nothing in this application fills it.
    ChooseLangaugeFont* ChooseFonts() const { return chooseFonts_.Get(); }
    /// The persistent canvas whose descendant "AdArea" marks where the banner goes.
    engine::SceneObject* AreaCanvas() const { return areaCanvas_.Get(); }
    /// Background music, made by SoundInitialize.
    engine::Ref<MusicControl> Music;
    /// Sound effects, made by SoundInitialize.
    engine::Ref<SEControl> SE;
    /// Voice queue, made by SoundInitialize.
    engine::Ref<Vorlent::VoiceControl> Voice;
    /// The shared popup dialog.
    engine::Ref<PopupUI> Popup;
    /// The quit confirmation.
    engine::Ref<QuitPopupUI> QuitPopup;
    /// Ad-personalisation consent state and dialog.
    AdsConsentHelper AdsConsent;

    /// The start-up sequence: language, saved settings, catalogue, shared pieces, then the
    /// delayed banner request. Called by Instance().
    void Initialize();
    /// Makes the three sound controllers, or keeps those of an earlier call, and switches
    /// each off.
    void SoundInitialize();

    /// Replaces the record by the stored one, or by a fresh one when nothing usable is stored.
    /// The first call also starts making the codec's key pair ready on a worker thread, so
    /// that the first save does not wait for a key to be generated or checked.
    void LoadingLocalData();
    /// Replaces the record by a fresh one that keeps the current language.
    void ResettingLocalData();
    /// Writes the record to the persistent store and flushes it.
    void SavingLocalData();

    /// The current language.
    TextLanguage GetLanguage() const { return Language; }
    /// The current language of the application object; the flag has no effect.
    static TextLanguage GetLanguage(bool debugFlag);
    /// The catalogue text of `id` in the current language, or `id` itself when there is none.
    std::string GetMessage(const std::string& id) const;
    /// Re-applies every localised component of every loaded object, templates included.
    static void ChangeLanguage();

private:
    template <class T>
    T* CreatePreset(std::string_view name);
    engine::Routine DelayInitializeCoroutin();

    static engine::Ref<GlobalScript> instance;

    engine::Ref<ChooseLangaugeMeshFont> chooseMeshFonts_;
    engine::Ref<ChooseLangaugeFont> chooseFonts_;
    engine::Ref<engine::SceneObject> areaCanvas_;
    pugi::xml_document MessageXml;
    // Stopped and waited for when this object goes.
    std::unique_ptr<CodecKey::Preparation> keyPreparation_;
};

/// Registers GlobalScript.
void RegisterGlobalScriptTypes();

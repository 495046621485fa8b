/*
 * Connects the home screen's controls with the settings held by GlobalScript. StartRoutin fills
 * the controls from the saved options one frame after the start; from then on the handlers read
 * the current toggle states themselves. A language change reaches GlobalScript at once, while the
 * camera and distance options are written only by OnStartClick, just before the scene swap.
 * OnConsentClosed stores the consent answer and replaces the banner so that it follows the new
 * choice.
 */
#include "app/screens/home/home.h"

#include <string>

#include "app/audio/se_control.h"
#include "app/core/global_script.h"
#include "app/scenes/scene_control.h"
#include "app/screens/home/distance_label.h"
#include "app/services/ad_mob_helper.h"
#include "app/services/display_metrics_android.h"
#include "app/services/safe_area_helper.h"
#include "engine/core/log.h"
#include "engine/core/type_registry.h"
#include "engine/platform/application.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "engine/ui/toggle_group.h"

namespace {

constexpr float kNearMax = 5;
constexpr float kFarMax = 100;

// Gives null when the group is missing or no toggle in it is on. The handlers compare the result
// with one toggle, so null ends as far mode or English.
engine::Toggle* FirstOn(const engine::Ref<engine::ToggleGroup>& group) {
    if (!group) return nullptr;
    for (const auto& t : group->toggles())
        if (t && t->isOn()) return t.Get();
    return nullptr;
}

bool IsJapanese() {
    return GlobalScript::Instance()->Language == TextLanguage::Japanese;
}

// On Android the market scheme is handled by the store app, which opens the page of the package
// with this id.
void OpenStore(const std::string& id) {
    engine::Application::OpenURL("market://details?id=" + id);
}

}  // namespace

void Home::Start() {
    StartRoutine(StartRoutin());
}

engine::Routine Home::StartRoutin() {
    // Sound is set up first because setting the toggles below can run handlers that call
    // PlaySelect.
    GlobalScript::Instance()->SoundInitialize();
    co_await engine::NextFrame();

    GlobalScript* global = GlobalScript::Instance();
    // Copied: setting the controls runs their handlers, which may touch the record.
    const OptionSettings options = global->LocalSaveData.Options;
    if (frontToggle) frontToggle->SetIsOn(options.IsFrontCamera);
    if (options.IsNear) {
        if (nearToggle) nearToggle->SetIsOn(true);
        SetRangeForMode(true);
    } else {
        if (farToggle) farToggle->SetIsOn(true);
        SetRangeForMode(false);
    }
    // The range has to be set before the value, because the slider clamps: a saved 40 set while
    // the maximum was still 5 would become 5.
    if (distanceSlider) distanceSlider->SetValue(options.MtDistance);
    if (global->Language == TextLanguage::Japanese) {
        if (japaneseToggle) japaneseToggle->SetIsOn(true);
    } else {
        if (englishToggle) englishToggle->SetIsOn(true);
    }
    if (personalizationToggle) personalizationToggle->SetIsOn(global->AdsConsent.IsPersonalized);
    // While FirstFlag is set the consent dialog opens by itself, after the controls have been
    // filled.
    if (global->AdsConsent.FirstFlag) OnPersonalization();
}

void Home::PlaySelect() {
    if (SEControl* se = GlobalScript::Instance()->SE.Get())
        se->Play(Vorlent::SEBaseControl::SeBaseType::Select, true);
}

// Near mode allows fractions up to 5, far mode whole numbers up to 100. The whole-number setting
// also decides whether DistanceLabel shows a decimal.
void Home::SetRangeForMode(bool near) {
    if (!distanceSlider) return;
    distanceSlider->SetMaxValue(near ? kNearMax : kFarMax);
    distanceSlider->SetWholeNumbers(!near);
}

void Home::OnChangeDistanceToggle() {
    PlaySelect();
    engine::Toggle* on = FirstOn(distanceToggles);
    SetRangeForMode(on != nullptr && on == nearToggle.Get());
    if (!distanceSlider) return;
    // Through 0 and back: the slider clamps the value into the new range and tells its
    // listeners, even when the clamped value equals the old one.
    const float v = distanceSlider->value();
    // For example, 40 chosen in far mode ends as 5 after a switch to near.
    distanceSlider->SetValue(0);
    distanceSlider->SetValue(v);
}

void Home::OnChangeLanguageToggle() {
    PlaySelect();
    engine::Toggle* on = FirstOn(languageToggles);
    const TextLanguage language = on != nullptr && on == japaneseToggle.Get()
                                      ? TextLanguage::Japanese
                                      : TextLanguage::English;
    GlobalScript* global = GlobalScript::Instance();
    // The language is kept twice, as the live value and in the record to be saved. Both are set
    // before ChangeLanguage; this method does not itself call SavingLocalData, as OnStartClick and
    // OnConsentClosed do.
    global->Language = language;
    global->LocalSaveData.Language = language;
    GlobalScript::ChangeLanguage();
}

void Home::OnStartClick() {
    GlobalScript* global = GlobalScript::Instance();
    // A reference, unlike the copy in StartRoutin, so the assignments go straight into the record
    // that is saved below. Without a slider the earlier distance is kept; a missing toggle is
    // stored as false.
    OptionSettings& options = global->LocalSaveData.Options;
    options.IsFrontCamera = frontToggle && frontToggle->isOn();
    if (distanceSlider) options.MtDistance = distanceSlider->value();
    options.IsNear = nearToggle && nearToggle->isOn();
    // Saved before the swap, so the options are already in the record when the camera scene is
    // requested.
    global->SavingLocalData();
    SceneControl::Instance()->SwapScene("BrevanCamera");
}

void Home::OnShowLicenceClick() {}

void Home::OnLicenceCloseClick() {}

// This app and Dormique have a separate package id for Japanese; the other two links use one id
// for both languages.
void Home::OnGrumbelleAppClick() {
    OpenStore(IsJapanese() ? "jp.Vorlent.Grumbelle" : "com.Vorlent.Grumbelle");
}

void Home::OnWispethAppClick() {
    OpenStore("jp.Vorlent.Wispeth");
}

void Home::OnDormiqueAppClick() {
    OpenStore(IsJapanese() ? "jp.Vorlent.Dormique" : "com.Vorlent.Dormique");
}

void Home::OnPlenvickAppClick() {
    OpenStore("jp.Vorlent.Plenvick");
}

// Of the two objects, one is shown and the other hidden; without a toggle the back camera is
// shown.
void Home::OnFrontSwitchValueChange() {
    const bool front = frontToggle && frontToggle->isOn();
    if (frontCameraObject) frontCameraObject->SetActive(front);
    if (backCameraObject) backCameraObject->SetActive(!front);
}

void Home::OnPersonalization() {
    GlobalScript* global = GlobalScript::Instance();
    global->AdsConsent.ChangeLanguage(global->Language == TextLanguage::Japanese ? 22 : 10);
    // The dialog may outlive this screen: the closing step holds the toggle weakly.
    engine::Ref<engine::Toggle> toggle = personalizationToggle;
    // The callback captures only the toggle reference, not this, so it never touches a Home that
    // has since been destroyed.
    global->AdsConsent.ShowDialog([toggle] { OnConsentClosed(toggle); });
}

// Static because the screen may be gone by the time the dialog closes: it works from GlobalScript
// and the toggle passed in, and the toggle is tested before use.
void Home::OnConsentClosed(const engine::Ref<engine::Toggle>& personalizationToggle) {
    GlobalScript* global = GlobalScript::Instance();
    global->LocalSaveData.AdsConsentIsPersonalized = global->AdsConsent.IsPersonalized;
    global->LocalSaveData.AdsConsentFirstFlag = global->AdsConsent.FirstFlag;
    global->SavingLocalData();
    if (personalizationToggle) personalizationToggle->SetIsOn(global->AdsConsent.IsPersonalized);

    // The old banner was requested under the earlier choice. It is destroyed before the area is
    // looked up, so if the canvas or its AdArea is missing, the method ends with no banner in its
    // place.
    if (AdMobHelper::BannerView) AdMobHelper::BannerView->Destroy();
    engine::SceneObject* area = global->AreaCanvas();
    auto* canvas = area ? area->GetComponent<engine::Canvas>() : nullptr;
    auto* rect = area ? area->FindChildComponent<engine::RectTransform>("AdArea") : nullptr;
    if (!canvas || !rect) {
        engine::LogWarning(
            "Home::OnConsentClosed(): no area canvas with an 'AdArea'; no banner is requested");
        return;
    }
    // The request reads AdsConsent.IsPersonalized while it is being built, so the new banner
    // follows the answer just given. The rectangle is converted from canvas to screen units with
    // the display's density.
    AdMobHelper::RequestBanner(SafeAreaHelper::RectTransformToScreen(
        canvas, rect, DisplayMetricsAndroid::ScaledDensity()));
}

void RegisterHomeTypes() {
    engine::TypeRegistry::Get()
        .Component<Home>("Home")
        .Field("distanceSlider", &Home::distanceSlider)
        .Field("frontToggle", &Home::frontToggle)
        .Field("languageToggles", &Home::languageToggles)
        .Field("englishToggle", &Home::englishToggle)
        .Field("japaneseToggle", &Home::japaneseToggle)
        .Field("distanceToggles", &Home::distanceToggles)
        .Field("nearToggle", &Home::nearToggle)
        .Field("farToggle", &Home::farToggle)
        .Field("frontCameraObject", &Home::frontCameraObject)
        .Field("backCameraObject", &Home::backCameraObject)
        .Field("personalizationToggle", &Home::personalizationToggle)
        .Field("personalizationObject", &Home::personalizationObject)
        .Field("appDormiqueObject", &Home::appDormiqueObject)
        .Method("OnChangeDistanceToggle", &Home::OnChangeDistanceToggle)
        .Method("OnChangeLanguageToggle", &Home::OnChangeLanguageToggle)
        .Method("OnStartClick", &Home::OnStartClick)
        .Method("OnShowLicenceClick", &Home::OnShowLicenceClick)
        .Method("OnLicenceCloseClick", &Home::OnLicenceCloseClick)
        .Method("OnGrumbelleAppClick", &Home::OnGrumbelleAppClick)
        .Method("OnWispethAppClick", &Home::OnWispethAppClick)
        .Method("OnDormiqueAppClick", &Home::OnDormiqueAppClick)
        .Method("OnPlenvickAppClick", &Home::OnPlenvickAppClick)
        .Method("OnFrontSwitchValueChange", &Home::OnFrontSwitchValueChange)
        .Method("OnPersonalization", &Home::OnPersonalization);
    RegisterDistanceLabelTypes();
}

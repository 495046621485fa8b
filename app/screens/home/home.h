// The home screen's controller: shows the saved settings in its controls, writes them back
// and opens the camera screen on start, opens the consent dialog, and links to other apps.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"

namespace engine {
class Slider;
class Toggle;
class ToggleGroup;
}  // namespace engine

class Home : public engine::Behaviour {
public:
    // Set in the scene.
    engine::Ref<engine::Slider> distanceSlider;        ///< distance in km; range follows the mode
    engine::Ref<engine::Toggle> frontToggle;           ///< on: front camera
    engine::Ref<engine::ToggleGroup> languageToggles;  ///< holds englishToggle and japaneseToggle
    engine::Ref<engine::Toggle> englishToggle;
    engine::Ref<engine::Toggle> japaneseToggle;
    engine::Ref<engine::ToggleGroup> distanceToggles;  ///< holds nearToggle and farToggle
    engine::Ref<engine::Toggle> nearToggle;
    engine::Ref<engine::Toggle> farToggle;
    engine::Ref<engine::SceneObject> frontCameraObject;  ///< shown while frontToggle is on
    engine::Ref<engine::SceneObject> backCameraObject;   ///< shown while frontToggle is off
    engine::Ref<engine::Toggle> personalizationToggle;   ///< shows whether ads may be personalised
    engine::Ref<engine::SceneObject> personalizationObject;  ///< supplied by the scene; unused here
    engine::Ref<engine::SceneObject> appDormiqueObject;      ///< supplied by the scene; unused here

    /// Near or far toggled: select sound, then the slider's range for the mode.
    void OnChangeDistanceToggle();
    /// English or Japanese toggled: select sound, new language, every label re-applied.
    void OnChangeLanguageToggle();
    /// Writes the options, saves them and swaps to the camera screen.
    void OnStartClick();
    /// The licence view's open button; the scene shows the view.
    void OnShowLicenceClick();
    /// The licence view's close button; the scene hides the view.
    void OnLicenceCloseClick();
    void OnGrumbelleAppClick();
    void OnWispethAppClick();
    void OnDormiqueAppClick();
    void OnPlenvickAppClick();
    /// Shows the front or the back camera object after frontToggle.
    void OnFrontSwitchValueChange();
    /// Opens the consent dialog in the current language.
    void OnPersonalization();

protected:
    void Start() override;

private:
    engine::Routine StartRoutin();
    /// Runs once the consent question has been answered: saves, shows and re-requests.
    static void OnConsentClosed(const engine::Ref<engine::Toggle>& personalizationToggle);
    void PlaySelect();
    void SetRangeForMode(bool near);
};

/// Registers Home and the distance label.
void RegisterHomeTypes();

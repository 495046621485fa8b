#include "app/screens/camera/brevan_camera.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "app/core/global_script.h"
#include "app/scenes/scene_control.h"
#include "app/screens/camera/camera_controller.h"
#include "app/screens/camera/open_cv_test.h"
#include "app/screens/camera/paint_test.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/type_registry.h"
#include "engine/platform/screen.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace {

constexpr float kNearStep = 1000, kNearLimit = 5000;
constexpr float kFarStep = 10000, kFarLimit = 100000;
constexpr float kSmallest = 1000;

/// Whole kilometres, truncated toward zero; saturated rather than undefined out of range.
int32_t WholeKilometres(float units) {
    const double km = static_cast<double>(units) / BrevanCamera::Scale;
    if (std::isnan(km)) return 0;
    if (km >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (km <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(km);
}

}  // namespace

std::string BrevanCamera::KmLabelText() const {
    const float z = brevanPosition ? brevanPosition->localPosition().z : 0.0f;
    GlobalScript* global = GlobalScript::Instance();
    const std::string format = global ? global->GetMessage("Cam.Label.Km") : "Cam.Label.Km";
    return engine::Format(format, WholeKilometres(z));
}

void BrevanCamera::Start() {
    const OptionSettings& options = GlobalScript::Instance()->LocalSaveData.Options;
    if (brevanPosition) {
        const engine::Vector3 p = brevanPosition->localPosition();
        engine::Vector3 placed{p.x * Scale, p.y * Scale, options.MtDistance * Scale};
        // Written as "not at least": a distance that is not a number also gets the smallest.
        if (!(placed.z >= kSmallest)) placed.z = kSmallest;
        brevanPosition->SetLocalPosition(placed);
    }
    if (kmText) kmText->SetText(KmLabelText());
    engine::Screen::SetSleepTimeout(engine::SleepTimeout::NeverSleep);
    if (cameraUI) cameraUI->SetActive(true);
    if (paintUI) paintUI->SetActive(false);
    if (cameraController) cameraController->SetEnabled(true);
    if (paintTest) {
        paintTest->Clear();
        paintTest->IsPainting = false;
        paintTest->IsPaintLight = true;
    }
    if (lightButton) lightButton->color = SelectedButtonColor;
    if (darkButton) darkButton->color = UnselectedButtonColor;
}

void BrevanCamera::Update() {
    // Paint mode keeps a frozen picture, whatever restarted the feed.
    if (paintUI && paintUI->activeSelf() && openCVTest && openCVTest->IsInitialized() &&
        openCVTest->IsPlaying())
        openCVTest->OnPause();
}

void BrevanCamera::OnReturnButton() {
    engine::Screen::SetSleepTimeout(engine::SleepTimeout::SystemSetting);
    SceneControl::Instance()->SwapScene("Home");
}

void BrevanCamera::OnKmButton() {
    if (!brevanPosition) return;
    const engine::Vector3 p = brevanPosition->localPosition();
    const bool near = GlobalScript::Instance()->LocalSaveData.Options.IsNear;
    float z = p.z + (near ? kNearStep : kFarStep);
    if (z > (near ? kNearLimit : kFarLimit)) z = kSmallest;
    brevanPosition->SetLocalPosition({p.x, p.y, z});
    if (kmText) kmText->SetText(KmLabelText());
}

void BrevanCamera::OnShotButton() {
    if (!openCVTest || !openCVTest->IsInitialized()) return;
    openCVTest->OnPause();
    if (cameraController) cameraController->SetEnabled(false);
    if (cameraUI) cameraUI->SetActive(false);
    if (paintUI) paintUI->SetActive(true);
    if (paintTest) {
        paintTest->IsPainting = true;
        paintTest->IsPaintLight = true;
    }
    if (lightButton) lightButton->color = SelectedButtonColor;
    if (darkButton) darkButton->color = UnselectedButtonColor;
}

void BrevanCamera::OnReturnClickInPaint() {
    if (!openCVTest || !openCVTest->IsInitialized()) return;
    openCVTest->OnPlay();
    if (cameraUI) cameraUI->SetActive(true);
    if (paintUI) paintUI->SetActive(false);
    if (cameraController) cameraController->SetEnabled(true);
    if (paintTest) {
        paintTest->Clear();
        paintTest->IsPainting = false;
    }
}

void BrevanCamera::SelectBrush(bool light) {
    if (paintTest) paintTest->IsPaintLight = light;
    if (lightButton) lightButton->color = light ? SelectedButtonColor : UnselectedButtonColor;
    if (darkButton) darkButton->color = light ? UnselectedButtonColor : SelectedButtonColor;
}

void BrevanCamera::OnPaintLightClick() {
    SelectBrush(true);
}

void BrevanCamera::OnPaintDarkClick() {
    SelectBrush(false);
}

void BrevanCamera::OnShareClick() {
    StartRoutine(ShareRoutin());
}

engine::Routine BrevanCamera::ShareRoutin() {
    engine::LogInfo("BrevanCamera: sharing is not available in this build yet");
    co_return;
}

void RegisterBrevanCameraTypes() {
    engine::TypeRegistry::Get()
        .Component<BrevanCamera>("BrevanCamera")
        .Field("brevanPosition", &BrevanCamera::brevanPosition)
        .Field("kmText", &BrevanCamera::kmText)
        .Field("cameraUI", &BrevanCamera::cameraUI)
        .Field("paintUI", &BrevanCamera::paintUI)
        .Field("openCVTest", &BrevanCamera::openCVTest)
        .Field("cameraController", &BrevanCamera::cameraController)
        .Field("paintTest", &BrevanCamera::paintTest)
        .Field("lightButton", &BrevanCamera::lightButton)
        .Field("darkButton", &BrevanCamera::darkButton)
        .Field("dontTouch", &BrevanCamera::dontTouch)
        .Method("OnReturnButton", &BrevanCamera::OnReturnButton)
        .Method("OnKmButton", &BrevanCamera::OnKmButton)
        .Method("OnShotButton", &BrevanCamera::OnShotButton)
        .Method("OnReturnClickInPaint", &BrevanCamera::OnReturnClickInPaint)
        .Method("OnPaintLightClick", &BrevanCamera::OnPaintLightClick)
        .Method("OnPaintDarkClick", &BrevanCamera::OnPaintDarkClick)
        .Method("OnShareClick", &BrevanCamera::OnShareClick);
}

/*
 * Runs the camera screen as two exclusive modes by switching the UI objects, the live feed, the
 * motion-driven view and painting together. The mountain anchor's local z is where the distance is
 * kept: Start fills it from the saved options, OnKmButton steps it, and the label is recomputed
 * from it. OnShotButton and OnReturnClickInPaint mirror each other, so a part switched in one has
 * to be switched back in the other. ShareRoutin spans several frames: it dresses the screen for
 * the picture, captures it, then returns to camera mode while the file is written.
 */
#include "app/screens/camera/brevan_camera.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <limits>

#include "app/core/global_script.h"
#include "app/scenes/scene_control.h"
#include "app/screens/camera/camera_controller.h"
#include "app/screens/camera/open_cv_test.h"
#include "app/screens/camera/paint_test.h"
#include "app/screens/camera/share_notice.h"
#include "app/services/ad_area.h"
#include "app/services/ad_mob_helper.h"
#include "app/services/share_helper.h"
#include "app/ui/dialogs/popup_ui.h"
#include "app/ui/vorlent_marking.h"
#include "build_config.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/object_lookup.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "engine/core/type_registry.h"
#include "engine/platform/application.h"
#include "engine/platform/screen.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace {

// The one failure the user is shown: a share that did not happen.
void ShowShareFailed(const std::string& why) {
    // The cause goes to the log; the user gets one fixed message, or none when there is no popup.
    // Taking just a string lets this serve both the exception path and the later refusal callback
    // in ShareRoutin.
    engine::LogWarning("BrevanCamera: the share failed: " + why);
    if (PopupUI* popup = GlobalScript::Instance()->Popup.Get())
        popup->Show(PopupUI::ButtonType::OkButton, "Error", "Share failed.", nullptr, nullptr,
                    nullptr);
}

// These are scene units, 1000 to the kilometre. kSmallest is both the lower bound for the saved
// distance in Start and the value OnKmButton wraps to.
constexpr float kNearStep = 1000, kNearLimit = 5000;
constexpr float kFarStep = 10000, kFarLimit = 100000;
constexpr float kSmallest = 1000;

/// Whole kilometres, truncated toward zero; saturated rather than undefined out of range.
int32_t WholeKilometres(float units) {
    // Converting a NaN or an out-of-range value to an integer is undefined in C++, so both are
    // dealt with before the cast. A double holds both int32_t limits exactly, which a float does
    // not for the maximum. 2999 units give 2.999 and so 2.
    const double km = static_cast<double>(units) / BrevanCamera::Scale;
    if (std::isnan(km)) return 0;
    if (km >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (km <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(km);
}

/// The path with the home folder written as "~", as a desktop user reads paths.
std::string ShortPath(const std::filesystem::path& path) {
    const char* home = std::getenv("HOME");
    const std::string p = path.string();
    if (home && *home) {
        const std::string h = std::filesystem::path(home).lexically_normal().string();
        // The slash test rejects a folder that merely shares the prefix: with the home /home/u,
        // the path /home/u/a.png becomes ~/a.png, but /home/u2/a.png is left whole. The size test
        // comes first so that the index lies within the path.
        if (p.size() > h.size() && p.compare(0, h.size(), h) == 0 && p[h.size()] == '/')
            return "~" + p.substr(h.size());
    }
    return p;
}

}  // namespace

std::string BrevanCamera::KmLabelText() const {
    // Without an anchor the label is built for a distance of 0, and without GlobalScript the
    // message id itself serves as the format.
    const float z = brevanPosition ? brevanPosition->localPosition().z : 0.0f;
    GlobalScript* global = GlobalScript::Instance();
    const std::string format = global ? global->GetMessage("Cam.Label.Km") : "Cam.Label.Km";
    return engine::Format(format, WholeKilometres(z));
}

void BrevanCamera::Start() {
    const OptionSettings& options = GlobalScript::Instance()->LocalSaveData.Options;
    if (brevanPosition) {
        // x and y are scaled in place from the values the scene gave, so a second pass would
        // multiply them by 1000 again. z is replaced instead: a saved distance of 2.5 becomes
        // 2500, while 0.4 gives 400 and is raised to 1000.
        const engine::Vector3 p = brevanPosition->localPosition();
        engine::Vector3 placed{p.x * Scale, p.y * Scale, options.MtDistance * Scale};
        // Written as "not at least": a distance that is not a number also gets the smallest.
        if (!(placed.z >= kSmallest)) placed.z = kSmallest;
        brevanPosition->SetLocalPosition(placed);
    }
    // Comes after the placement, because the text is read back from the anchor.
    if (kmText) kmText->SetText(KmLabelText());
    engine::Screen::SetSleepTimeout(engine::SleepTimeout::NeverSleep);
    if (cameraUI) cameraUI->SetActive(true);
    if (paintUI) paintUI->SetActive(false);
    if (cameraController) cameraController->SetEnabled(true);
    if (paintTest) {
        paintTest->Clear();
        paintTest->IsPainting = false;
    }
    SelectBrush(true);
}

// The active flag of paintUI doubles as the mode flag here. Since IsPlaying is tested too, a pause
// is requested when the feed has resumed, not in every painted frame.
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
    // Near, the distance goes 4000, 5000, then 6000 exceeds the limit and wraps to 1000. Far,
    // starting from 1000, it goes 11000, 21000 and so on up to 91000; the next step, 101000,
    // wraps. The limit itself is still accepted.
    float z = p.z + (near ? kNearStep : kFarStep);
    if (z > (near ? kNearLimit : kFarLimit)) z = kSmallest;
    brevanPosition->SetLocalPosition({p.x, p.y, z});
    if (kmText) kmText->SetText(KmLabelText());
}

void BrevanCamera::OnShotButton() {
    if (!openCVTest || !openCVTest->IsInitialized()) return;
    // The guard above precedes every change, so a press without a running feed leaves the mode as
    // it was. Once paused, OpenCVTest copies no more frames, and the disabled controller stops
    // turning the view, so picture and mountain stay aligned while painting.
    openCVTest->OnPause();
    if (cameraController) cameraController->SetEnabled(false);
    if (cameraUI) cameraUI->SetActive(false);
    if (paintUI) paintUI->SetActive(true);
    if (paintTest) paintTest->IsPainting = true;
    SelectBrush(true);
}

void BrevanCamera::OnReturnClickInPaint() {
    if (!openCVTest || !openCVTest->IsInitialized()) return;
    openCVTest->OnPlay();
    if (cameraUI) cameraUI->SetActive(true);
    if (paintUI) paintUI->SetActive(false);
    if (cameraController) cameraController->SetEnabled(true);
    // Strokes belong to the frozen picture, so they are wiped before the live one is seen again.
    // ShareRoutin also comes through here, after its capture.
    if (paintTest) {
        paintTest->Clear();
        paintTest->IsPainting = false;
    }
}

// The state and both button colours are set together, so exactly one brush is marked. Start and
// OnShotButton call this too, which makes the light brush the default for each new picture.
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

// Prepares the screen, waits for it to be drawn, captures it, undoes the preparation and then
// waits for the file. The steps before and after the capture pair up: what is shown or hidden for
// the picture is reversed straight after Begin.
engine::Routine BrevanCamera::ShareRoutin() {
    GlobalScript* global = GlobalScript::Instance();
    engine::SceneObject* areaCanvas = global->AreaCanvas();
    // Held across frames: the ad strip belongs to the persistent canvas, which may go.
    const engine::Ref<AdArea> adArea =
        areaCanvas ? areaCanvas->GetComponentInChildren<AdArea>(true) : nullptr;
    // Leaves before anything on the screen has been changed, so there is nothing to undo.
    if (!adArea) co_return;
    if (AdMobHelper::BannerView) AdMobHelper::BannerView->Hide();
    if (paintUI) paintUI->SetActive(false);
    adArea->sceneObject()->SetActive(true);
    if (dontTouch) dontTouch->SetActive(true);
    // The marking's label is refreshed for each share, since OnKmButton may have changed the
    // distance since the last one.
    if (auto* marking = adArea->sceneObject()->GetComponentInChildren<VorlentMarking>(true))
        if (auto* label = marking->GetComponent<engine::Text>()) label->SetText(KmLabelText());
    // The changes above must be drawn before the screen is read, so the capture has to stay behind
    // these waits.
    co_await engine::NextFrame();
    co_await engine::EndOfFrame();

    ShareHelper::ShareData shareData;
    shareData.ShareText = "Shooting with the #Ostrelle";
    shareData.TagText = "";
    shareData.Subject = "Ostrelle";
    if (global->Language == TextLanguage::Japanese) {
        shareData.ShareText = "#Ostrelle で撮影してみた。";
        shareData.TagText = "";
        shareData.Subject = "Ostrelle";
    }
    shareData.GameLink = std::string("https://") + build_config::kStoreWebHost +
                         "/store/apps/details?id=jp.Vorlent.Skelvane";

    // This frame reads the screen only; the picture is encoded and written meanwhile.
    const std::unique_ptr<ShareHelper::Posting> posting = ShareHelper::Begin(&shareData, true);

    // adArea is tested again because frames have passed since it was found. Returning to camera
    // mode here wipes the painting, which is possible because Begin has already read the screen.
    if (adArea) adArea->sceneObject()->SetActive(false);
    if (dontTouch) dontTouch->SetActive(false);
    if (AdMobHelper::BannerView) AdMobHelper::BannerView->Show();
    OnReturnClickInPaint();

    // A run that repeats frame for frame (headless) gives the write a fixed number of frames
    // (Finish waits for it when it takes longer), so that what follows comes in the same
    // frame however fast the machine is; otherwise the screen goes on until it is written.
    if (engine::SceneManager::repeatableLoads()) {
        constexpr int kFramesForTheWrite = 4;
        for (int i = 0; i < kFramesForTheWrite; ++i) co_await engine::NextFrame();
    } else {
        // The lambda refers to posting by reference; that holds across the wait because posting
        // lives in the suspended routine itself.
        co_await engine::WaitUntil([&posting] { return posting->done(); });
    }

    // Stays empty when Finish throws, which also skips the saved notice below.
    std::filesystem::path written;
    // A share sheet that turns the share down later (a browser's) says so the same way.
    posting->OnRefused(ShowShareFailed);
    try {
        written = posting->Finish();
    } catch (const std::exception& e) {
        ShowShareFailed(e.what());
    }

    // No share sheet comes up on a desktop: say where the picture went, once it is there.
    if (!written.empty() && engine::Application::platform() != engine::Platform::Android) {
        engine::LogInfo("BrevanCamera: the picture was saved to " + written.string());
        if (auto* notice = engine::FindObjectOfType<ShareNotice>())
            notice->Show(engine::Format(global->GetMessage("Cam.Saved"), ShortPath(written)));
    }
    co_await engine::NextFrame();
}

// The strings are the names under which the registry knows these members, so renaming a member
// here means changing whatever refers to the old name.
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
    RegisterShareNoticeTypes();
}

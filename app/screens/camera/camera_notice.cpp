/*
 * Polls the feed component every frame and turns its stored error into a visible panel with a
 * translated text. It keeps no state of its own, so a cleared error hides the panel at the next
 * update.
 */
#include "app/screens/camera/camera_notice.h"

#include <string>

#include "app/core/global_script.h"
#include "app/screens/camera/open_cv_test.h"
#include "engine/core/type_registry.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

namespace {

const char* ReasonId(engine::CameraCapture::ErrorCode code) {
    switch (code) {
        case engine::CameraCapture::ErrorCode::NoCameraDevice:
            return "Cam.NoCamera.NoDevice";
        case engine::CameraCapture::ErrorCode::Timeout:
            return "Cam.NoCamera.Timeout";
        // Leaves the switch for the general reason, which also covers a code outside the listed
        // ones.
        case engine::CameraCapture::ErrorCode::Unspecified:
            break;
    }
    return "Cam.NoCamera.Failed";
}

}  // namespace

void CameraNotice::Update() {
    if (!openCVTest) return;
    const auto error = openCVTest->feedError();
    // Set before the early return below, so the shutter follows the feed even when there is no
    // error.
    if (shotButton) shotButton->SetInteractable(openCVTest->IsInitialized());
    if (panel && panel->activeSelf() != error.has_value()) panel->SetActive(error.has_value());
    if (!error || !label) return;
    GlobalScript* global = GlobalScript::Instance();
    std::string text =
        global->GetMessage("Cam.NoCamera") + "\n" + global->GetMessage(ReasonId(*error));
    // Compared first so that an unchanged message is not set anew each frame.
    if (label->text() != text) label->SetText(std::move(text));
}

void RegisterCameraNoticeTypes() {
    engine::TypeRegistry::Get()
        .Component<CameraNotice>("CameraNotice")
        .Field("openCVTest", &CameraNotice::openCVTest)
        .Field("panel", &CameraNotice::panel)
        .Field("label", &CameraNotice::label)
        .Field("shotButton", &CameraNotice::shotButton);
}

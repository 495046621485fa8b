/*
 * Gathers the app's start-up registrations behind one entry point, RegisterAppTypes(). Its first
 * call hands four clean-up functions to engine::RunOwnedState, then runs the registration
 * functions one after another. Later calls in the same process return at once, so neither step is
 * repeated.
 */
#include "app/app_types.h"

#include "app/audio/music_control.h"
#include "app/audio/se_control.h"
#include "app/audio/voice_control.h"
#include "app/core/codec_key.h"
#include "app/core/global_script.h"
#include "app/layout/layout_types.h"
#include "app/localisation/localisation_types.h"
#include "app/scenes/scene_control.h"
#include "app/screens/camera/ar_roll.h"
#include "app/screens/camera/brevan_camera.h"
#include "app/screens/camera/camera_controller.h"
#include "app/screens/camera/camera_notice.h"
#include "app/screens/camera/earth_curvature.h"
#include "app/screens/camera/gyro_ui.h"
#include "app/screens/camera/open_cv_test.h"
#include "app/screens/camera/paint_hint.h"
#include "app/screens/camera/paint_plane_sizer.h"
#include "app/screens/camera/paint_test.h"
#include "app/screens/home/home.h"
#include "app/services/ad_area.h"
#include "app/services/ad_mob_helper.h"
#include "app/services/display_metrics_android.h"
#include "app/services/share_strip_bar.h"
#include "app/ui/button_switch.h"
#include "app/ui/color_tween_types.h"
#include "app/ui/dialogs/popup_ui.h"
#include "app/ui/dialogs/quit_popup_ui.h"
#include "app/ui/gradation_image.h"
#include "app/ui/toggle_state_color.h"
#include "app/ui/vorlent_marking.h"
#include "engine/core/run_owned_state.h"
#include "engine/core/type_registry.h"

namespace {

// The app's statics that hold a run's things: a process that starts the app again must not
// let the next run call an old popup's callbacks, show an old banner or trust a key file
// checked by an earlier start.
void GiveStaticsToTheRun() {
    // Only the function's address is handed over here; nothing is cleared by this call.
    engine::RunOwnedState::Add("popup callbacks", &PopupUI::ForgetDelegates);
    engine::RunOwnedState::Add("banner", &AdMobHelper::Reset);
    engine::RunOwnedState::Add("display metrics", &DisplayMetricsAndroid::Forget);
    // ForgetCheckedPairs() takes the load lock first, so it waits for a key load under way. Keys
    // already handed out stay valid, since each holds its own reference. The next load builds the
    // pair from the file again, with the full check only if the record beside it does not match.
    engine::RunOwnedState::Add("codec key pairs", &CodecKey::ForgetCheckedPairs);
}

}  // namespace

void RegisterAppTypes() {
    static bool done = false;
    if (done) return;
    // Set before the work, so a call made from inside a registration function returns instead of
    // starting over.
    done = true;
    GiveStaticsToTheRun();
    RegisterGlobalScriptTypes();
    RegisterLocalisationTypes();
    // Covers the library base MusicBaseControl as well as MusicControl.
    RegisterMusicControlTypes();
    RegisterVoiceControlTypes();
    RegisterSoundTypes();
    RegisterColorTweenTypes();
    RegisterPopupTypes();
    RegisterQuitPopupTypes();
    RegisterSceneControlTypes();
    RegisterAdAreaTypes();
    RegisterShareStripBarTypes();
    RegisterHomeTypes();
    RegisterCameraControllerTypes();
    RegisterGyroUITypes();
    RegisterARRollTypes();
    RegisterPaintTestTypes();
    RegisterPaintPlaneSizerTypes();
    RegisterPaintHintTypes();
    RegisterCameraNoticeTypes();
    RegisterButtonSwitchTypes();
    RegisterToggleStateColorTypes();
    RegisterVorlentMarkingTypes();
    RegisterEarthCurvatureTypes();
    RegisterOpenCVTestTypes();
    RegisterBrevanCameraTypes();
    RegisterLayoutTypes();
    // Unlike the calls above, this one is passed the registry to fill.
    RegisterGradationImageTypes(engine::TypeRegistry::Get());
}

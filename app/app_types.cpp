#include "app/app_types.h"

#include "app/audio/music_control.h"
#include "app/audio/se_control.h"
#include "app/audio/voice_control.h"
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
#include "app/services/share_strip_bar.h"
#include "app/ui/button_switch.h"
#include "app/ui/color_tween_types.h"
#include "app/ui/dialogs/popup_ui.h"
#include "app/ui/dialogs/quit_popup_ui.h"
#include "app/ui/gradation_image.h"
#include "app/ui/toggle_state_color.h"
#include "app/ui/vorlent_marking.h"
#include "engine/core/type_registry.h"

void RegisterAppTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterGlobalScriptTypes();
    RegisterLocalisationTypes();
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
    RegisterGradationImageTypes(engine::TypeRegistry::Get());
}

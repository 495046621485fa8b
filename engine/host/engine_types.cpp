/*
 * Calls the registration functions of the subsystems in a fixed order, behind a static flag that
 * lets only the first call through.
 */
#include "engine/host/engine_types.h"

#include "engine/audio/audio_types.h"
#include "engine/capture/camera_capture.h"
#include "engine/physics/physics_types.h"
#include "engine/render/render_assets.h"
#include "engine/render/render_types.h"
#include "engine/text/text_assets.h"
#include "engine/text/text_types.h"
#include "engine/ui/ui_types.h"

namespace engine {

void RegisterEngineTypes() {
    static bool done = false;
    if (done) return;
    // Set before the calls, so a nested call returns at once.
    done = true;
    RegisterAudioTypes();
    RegisterCaptureTypes();
    RegisterPhysicsTypes();
    RegisterUiTypes();
    RegisterRenderAssetLoaders();
    RegisterRenderTypes();
    RegisterTextTypes();
    RegisterTextAssetLoaders();
}

}  // namespace engine

/*
 * Registers the engine's audio, physics, UI and render types once per process, and installs the UI
 * function that locates screen rectangles.
 */
#include "engine/engine_types.h"

#include "engine/audio/audio_types.h"
#include "engine/host/screen_locator.h"
#include "engine/physics/physics_types.h"
#include "engine/render/render_assets.h"
#include "engine/render/render_types.h"
#include "engine/ui/ui_screen_locator.h"
#include "engine/ui/ui_types.h"

namespace engine {

void RegisterEngineTypes() {
    static bool done = false;
    if (done) return;
    // Set first, so a nested call returns at once.
    done = true;
    RegisterAudioTypes();
    RegisterPhysicsTypes();
    RegisterUiTypes();
    RegisterRenderAssetLoaders();
    RegisterRenderTypes();
    ScreenLocator::Set(UiScreenRectOf);
}

}  // namespace engine

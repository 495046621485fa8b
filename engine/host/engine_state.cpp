#include "engine/host/engine_state.h"

#include "engine/ads/ad_network.h"
#include "engine/audio/audio_system.h"
#include "engine/core/scene_manager.h"
#include "engine/input/input.h"
#include "engine/platform/application.h"
#include "engine/platform/screen.h"
#include "engine/ui/ui_state.h"

namespace engine {

void ResetEngineState() {
    ResetUiState();
    // Banners belong to a world's screens; the network's start-up (its id and scale) is the
    // process's, as a platform network's is, and the app keeps its own flag for it.
    AdNetwork::ClearRecords();
    Screen::Reset();
    Input::Reset();
    Application::ResetQuit();
    AudioSystem::SetMasterVolume(1.0f);
    SceneManager::SetRepeatableLoads(false);
}

}  // namespace engine

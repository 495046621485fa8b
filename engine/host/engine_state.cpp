#include "engine/host/engine_state.h"

#include "engine/ads/ad_network.h"
#include "engine/audio/audio_system.h"
#include "engine/input/input.h"
#include "engine/platform/application.h"
#include "engine/platform/screen.h"
#include "engine/ui/ui_state.h"

namespace engine {

void ResetEngineState() {
    ResetUiState();
    AdNetwork::Reset();
    Screen::Reset();
    Input::Reset();
    Application::ResetQuit();
    AudioSystem::SetMasterVolume(1.0f);
}

}  // namespace engine

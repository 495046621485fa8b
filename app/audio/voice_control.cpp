#include "app/audio/voice_control.h"

#include "app/audio/sound_controller_switch.h"
#include "engine/core/type_registry.h"

void VoiceControl::Disable() { SwitchOffSoundController(*this); }

void RegisterVoiceControlTypes() {
    engine::TypeRegistry::Get()
        .Component<VoiceControl>("VoiceControl")
        .Method("Disable", &VoiceControl::Disable);
}

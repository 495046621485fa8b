#include "app/audio/music_control.h"

#include "app/audio/sound_controller_switch.h"
#include "engine/core/type_registry.h"

void MusicControl::Disable() { SwitchOffSoundController(*this); }

void RegisterMusicControlTypes() {
    engine::TypeRegistry::Get()
        .Component<MusicControl>("MusicControl")
        .Method("Disable", &MusicControl::Disable);
}

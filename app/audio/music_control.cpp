/*
 * Adds the title piece to the base controller and ties loudness and permission to play to the
 * saved music volume, which is read afresh at each use.
 */
#include "app/audio/music_control.h"

#include "app/core/global_script.h"
#include "engine/core/type_registry.h"

std::shared_ptr<engine::AudioClip> MusicControl::GetAudioClipOfSeType(int target) {
    // Ids other than Title go to the base class, which knows Home and returns null for the rest.
    if (target != MusicType::Title) return MusicBaseControl::GetAudioClipOfSeType(target);
    return LoadAudioClip(titleAudioName, "MusicControl::GetAudioClipOfSeType()");
}

// The application object always holds a settings record, so its music volume always applies.
float MusicControl::GetUserVolume() {
    return GlobalScript::Instance()->LocalSaveData.BGMVolume;
}

bool MusicControl::GetUserEnable() {
    if (!enabled()) return false;
    // A volume of 0 makes Play return before it loads a clip.
    return GlobalScript::Instance()->LocalSaveData.BGMVolume > 0;
}

void RegisterMusicControlTypes() {
    auto& registry = engine::TypeRegistry::Get();
    registry.Component<Vorlent::MusicBaseControl>("MusicBaseControl")
        .Field("homeAudioName", &Vorlent::MusicBaseControl::homeAudioName)
        .Field("baseVolume", &Vorlent::MusicBaseControl::baseVolume)
        .Field("effectVolume", &Vorlent::MusicBaseControl::effectVolume)
        .Method("CutFadeOut", &Vorlent::MusicBaseControl::CutFadeOut)
        .Method("Stop", &Vorlent::MusicBaseControl::Stop)
        .Method("Disable", &Vorlent::MusicBaseControl::Disable);
    registry.Component<MusicControl, Vorlent::MusicBaseControl>("MusicControl")
        .Field("titleAudioName", &MusicControl::titleAudioName);
}

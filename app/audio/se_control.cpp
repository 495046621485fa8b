/*
 * Extends the base sound ids with two page sounds and takes volume and on/off state from the saved
 * settings. An id is tried here first and falls back to the base class, whose table ends in null
 * for an unknown id. Both settings methods read the record at the moment of the call, so a changed
 * volume takes effect without telling the controller.
 */
#include "app/audio/se_control.h"

#include "app/core/global_script.h"
#include "engine/core/type_registry.h"

std::shared_ptr<engine::AudioClip> SEControl::GetAudioClipOfSeType(int target) {
    switch (target) {
        case SeType::PageUp:
            return PageUpAudioClip;
        case SeType::PageDown:
            return PageDownAudioClip;
        default:
            return SEBaseControl::GetAudioClipOfSeType(target);
    }
}

// The application object always holds a settings record, so its SE volume always applies.
float SEControl::GetUserVolume() {
    return GlobalScript::Instance()->LocalSaveData.SEVolume;
}

bool SEControl::GetUserEnable() {
    if (!enabled()) return false;
    // At volume 0 a new Play is refused, while a sound already playing is silenced by the zero
    // factor in Update.
    return GlobalScript::Instance()->LocalSaveData.SEVolume > 0;
}

void RegisterSoundTypes() {
    auto& registry = engine::TypeRegistry::Get();
    registry.Component<Vorlent::SEBaseControl>("SEBaseControl")
        .Field("selectAudioClip", &Vorlent::SEBaseControl::selectAudioClip)
        .Field("decideAudioClip", &Vorlent::SEBaseControl::decideAudioClip)
        .Field("discardAudioClip", &Vorlent::SEBaseControl::discardAudioClip)
        .Field("returnAudioClip", &Vorlent::SEBaseControl::returnAudioClip)
        .Field("baseVolume", &Vorlent::SEBaseControl::baseVolume)
        .Field("effectVolume", &Vorlent::SEBaseControl::effectVolume)
        .Method("Stop", &Vorlent::SEBaseControl::Stop)
        .Method("Disable", &Vorlent::SEBaseControl::Disable);
    registry.Component<SEControl, Vorlent::SEBaseControl>("SEControl")
        .Field("PageUpAudioClip", &SEControl::PageUpAudioClip)
        .Field("PageDownAudioClip", &SEControl::PageDownAudioClip);
}

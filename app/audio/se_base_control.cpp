/*
 * Plays clips chosen by id on the audio source of its own object, either as the source's clip or
 * as a one-shot. Play starts at volume 0 and leaves the loudness to Update, which writes the
 * product of the three volume factors on its next run. A positive delay hands the clip to a
 * routine that waits first. Subclasses supply more ids, the user volume and the permission to play
 * through the virtual methods.
 */
#include "app/audio/se_base_control.h"

#include "app/audio/sound_controller_switch.h"
#include "engine/audio/audio_source.h"
#include "engine/core/scene_object.h"

namespace Vorlent {

void SEBaseControl::Play(int type, bool oneShotFlag, bool loopFlag, float delayTime) {
    if (!GetUserEnable()) return;
    engine::AudioSource* source = GetComponent<engine::AudioSource>();
    if (!source || !source->enabled()) return;
    RegistAudioClip = GetAudioClipOfSeType(type);
    if (delayTime > 0) {
        // The clip is passed by value, so a later Play that overwrites RegistAudioClip does not
        // change what this delayed start plays.
        StartRoutine(DelayPlayRoutin(delayTime, RegistAudioClip, oneShotFlag));
        return;
    }
    if (oneShotFlag) {
        source->volume = 0;
        // An id without a clip plays nothing rather than handing the source a null clip.
        if (RegistAudioClip) source->PlayOneShot(RegistAudioClip);
        return;
    }
    source->clip = RegistAudioClip;
    source->loop = loopFlag;
    source->volume = 0;
    source->Play();
}

engine::Routine SEBaseControl::DelayPlayRoutin(float delayTime,
                                               std::shared_ptr<engine::AudioClip> target,
                                               bool oneShotFlag) {
    engine::Ref<engine::AudioSource> source = GetComponent<engine::AudioSource>();
    // An unknown id or an unset clip field ends here, before the wait, and leaves the source
    // untouched.
    if (!target) co_return;
    co_await engine::WaitSeconds(delayTime);
    // The source may have gone while waiting; a destroyed source plays nothing.
    if (!source) co_return;
    source->volume = 0;
    if (oneShotFlag) {
        source->PlayOneShot(target);
    } else {
        source->clip = target;
        source->Play();
    }
}

void SEBaseControl::Stop() {
    if (auto* source = GetComponent<engine::AudioSource>()) source->Stop();
}

void SEBaseControl::Disable() { SwitchOffSoundController(*this); }

std::shared_ptr<engine::AudioClip> SEBaseControl::GetAudioClipOfSeType(int target) {
    switch (target) {
        case SeBaseType::Select:
            return selectAudioClip;
        case SeBaseType::Decide:
            return decideAudioClip;
        case SeBaseType::Discard:
            return discardAudioClip;
        case SeBaseType::Return:
            return returnAudioClip;
        default:
            return nullptr;
    }
}

float SEBaseControl::GetUserVolume() {
    return 1.0f;
}

bool SEBaseControl::GetUserEnable() {
    return enabled();
}

void SEBaseControl::Update() {
    engine::AudioSource* source = GetComponent<engine::AudioSource>();
    if (!source) return;
    const float volume = baseVolume * effectVolume * GetUserVolume();
    // Written only on a difference; a source that Play set to 0 gets its level back here.
    if (volume != source->volume) source->volume = volume;
}

}  // namespace Vorlent

#include "app/audio/music_base_control.h"

#include <algorithm>
#include <cmath>

#include "app/audio/sound_controller_switch.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"

namespace Vorlent {
namespace {

// A fade that never ends would hold the music at one level for good.
float FiniteFade(float seconds, const char* which) {
    if (std::isfinite(seconds)) return seconds;
    engine::LogError(std::string("Vorlent::MusicBaseControl::Play(): the ") + which +
                     " time is not a finite number; no fade");
    return 0.0f;
}

}  // namespace

void MusicBaseControl::Play(int targetType, float specifiedFadeOutTime, float specifiedFadeInTime) {
    if (!GetUserEnable()) return;
    engine::AudioSource* source = GetComponent<engine::AudioSource>();
    if (!source || !source->enabled()) return;
    RegistAudioClip = GetAudioClipOfSeType(targetType);
    if (source->clip != RegistAudioClip) {
        ChangeFlag = true;
        FadeOutTime = FiniteFade(specifiedFadeOutTime, "fade-out");
        FadeInTime = FiniteFade(specifiedFadeInTime, "fade-in");
    }
    FadeTime = 0.0f;
}

void MusicBaseControl::CutFadeOut() {
    FadeOutTime = 0.0f;
}

void MusicBaseControl::Stop() {
    engine::AudioSource* source = GetComponent<engine::AudioSource>();
    if (source) source->Stop();
    RegistAudioClip = nullptr;
    if (source) source->clip = nullptr;
}

void MusicBaseControl::Disable() {
    SwitchOffSoundController(*this);
}

std::shared_ptr<engine::AudioClip> MusicBaseControl::GetAudioClipOfSeType(int target) {
    if (target != MusicBaseType::Home) return nullptr;
    return LoadAudioClip(homeAudioName, "Vorlent::MusicBaseControl::GetAudioClipOfSeType()");
}

float MusicBaseControl::GetUserVolume() {
    return 1.0f;
}

bool MusicBaseControl::GetUserEnable() {
    return enabled();
}

void MusicBaseControl::Update() {
    engine::AudioSource* source = GetComponent<engine::AudioSource>();
    if (!source) return;
    const float dt = engine::Time::deltaTime();
    float level = 1.0f;
    // One of the three a frame: a fade-out finishes (or is cut) before a pending switch, and
    // the switch takes a frame of its own before the fade-in begins.
    if (FadeOutTime > 0.0f) {
        FadeTime += dt;
        level = std::clamp(1.0f - FadeTime / FadeOutTime, 0.0f, 1.0f);
        if (level <= 0.0f) {
            FadeTime = 0.0f;
            FadeOutTime = 0.0f;
        }
    } else if (ChangeFlag) {
        source->clip = RegistAudioClip;
        source->volume = 0.0f;
        if (source->clip)
            source->Play();
        else
            source->Stop();
        RegistAudioClip = nullptr;
        ChangeFlag = false;
        level = FadeInTime > 0.0f ? 0.0f : 1.0f;
    } else if (FadeInTime > 0.0f) {
        FadeTime += dt;
        level = std::clamp(FadeTime / FadeInTime, 0.0f, 1.0f);
        if (level >= 1.0f) {
            FadeInTime = 0.0f;
            FadeTime = 0.0f;
        }
    }
    const float volume = level * baseVolume * effectVolume * GetUserVolume();
    if (volume != source->volume) source->volume = volume;
}

std::shared_ptr<engine::AudioClip> MusicBaseControl::LoadAudioClip(const std::string& path,
                                                                   const char* caller) {
    std::string error;
    auto clip = path.empty() ? nullptr : engine::Resources::Load<engine::AudioClip>(path, &error);
    // The clip is held here, so releasing cannot take it; a clip the source still plays
    // stays loaded too, which is how the same path yields the same clip object again.
    engine::Resources::UnloadUnusedAssets();
    if (!clip)
        engine::LogWarning(std::string(caller) + ": no audio clip at '" + path + "'" +
                           (error.empty() ? std::string() : " (" + error + ")") +
                           "; the music stops at the switch");
    return clip;
}

}  // namespace Vorlent

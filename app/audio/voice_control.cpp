/*
 * Crossfades two audio sources and takes voice entries from a queue when the back source permits
 * it. switchFlag decides the roles: the current source loses volume and gains pitch, while the
 * back source plays at full level and decides through its progress when the next entry may go.
 * Update runs queue and fade once a frame. CurrentRegist holds the cut rule of the entry taken
 * last, which both Update and IsCutable consult.
 */
#include "app/audio/voice_control.h"

#include <algorithm>

#include "app/core/global_script.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/type_registry.h"

namespace Vorlent {

void VoiceControl::Play(const std::string&, int) {}

void VoiceControl::Play(const std::string&, int, bool, bool) {}

void VoiceControl::Play(const std::string&, int, bool, bool, bool) {}

bool VoiceControl::IsPlaying(bool registingCheck) const {
    if (registingCheck && IsRegisting) return true;
    return (audioA && audioA->isPlaying()) || (audioB && audioB->isPlaying());
}

bool VoiceControl::IsCutable() const {
    if (IsRegisting || !RegistQueue.empty()) return false;
    const Progress back = BackProgress();
    // CutFlag allows a cut at any time; otherwise the played fraction counts. With CutUniformTime
    // 0.5, a 4 s clip blocks until 2 s have played.
    return !back.playing || CurrentRegist.CutFlag || back.fraction >= CurrentRegist.CutUniformTime;
}

void VoiceControl::ClearRegist() {
    CurrentRegist = RegistName{"", "", true, 0.0f};
}

void VoiceControl::ReleaseClip() {
    LoadedAudioClip.clear();
}

std::string VoiceControl::RandomFormat(std::string_view format, int maxNumber) {
    if (maxNumber < 1) {
        engine::LogError("Vorlent::VoiceControl::RandomFormat(): maxNumber " +
                         std::to_string(maxNumber) + " is below 1; inserting 1");
        // Carries on with the smallest valid bound, so the draw below is 0 and 1 is inserted.
        maxNumber = 1;
    }
    // Range(0, n) draws from [0, n): the bound is maxNumber itself, where maxNumber + 1 would
    // overflow at the top of the int range.
    return engine::Format(format, engine::Random::Range(0, maxNumber) + 1);
}

void VoiceControl::Stop() {
    if (audioA) audioA->Stop();
    if (audioB) audioB->Stop();
}

void VoiceControl::Disable() {
    SetEnabled(false);
    // Disabling a source runs its OnDisable; the references are re-checked for each.
    if (audioA) audioA->SetEnabled(false);
    if (audioB) audioB->SetEnabled(false);
    if (engine::SceneObject* object = sceneObject()) object->SetActive(false);
}

engine::AudioSource* VoiceControl::GetCurrentAudio() const {
    return switchFlag ? audioB.Get() : audioA.Get();
}

engine::AudioSource* VoiceControl::GetBackAudio() const {
    return switchFlag ? audioA.Get() : audioB.Get();
}

VoiceControl::Progress VoiceControl::BackProgress() const {
    Progress out;
    const engine::AudioSource* back = GetBackAudio();
    out.playing = back && back->isPlaying();
    // A missing or zero-length clip keeps the fraction at 0, which avoids a division by zero.
    if (out.playing && back->clip && back->clip->length() > 0.0)
        out.fraction = back->time() / static_cast<float>(back->clip->length());
    return out;
}

engine::Routine VoiceControl::PlayRoutin(RegistName) {
    co_await engine::NextFrame();
}

void VoiceControl::Update() {
    const float dt = engine::Time::deltaTime();
    const Progress back = BackProgress();

    // At most one entry a frame.
    if (!IsRegisting && !RegistQueue.empty() &&
        (CurrentRegist.CutFlag || !back.playing || back.fraction >= CurrentRegist.CutUniformTime)) {
        // Copied before the erase below destroys the front entry; the routine gets a copy of its
        // own.
        CurrentRegist = RegistQueue.front();
        StartRoutine(PlayRoutin(CurrentRegist));
        RegistQueue.erase(RegistQueue.begin());
    }

    // A frame of 0.05 s gives a step of 0.25, so a full fade takes four such frames.
    const float step = dt / kCrossFadeSeconds;
    crossVolume += switchFlag ? -step : step;
    // The pitch rises by 1 per second from 1.0, so the cap of 1.2 is reached after 0.2 s, together
    // with the end of a full fade.
    if (engine::AudioSource* current = GetCurrentAudio())
        current->pitch = std::clamp(current->pitch + dt, 1.0f, 1.2f);
    crossVolume = std::clamp(crossVolume, 0.0f, 1.0f);

    // The application object always holds a settings record, so its voice volume applies.
    const float v = baseVolume * effectVolume * GlobalScript::Instance()->LocalSaveData.VoiceVolume;
    // Only the current source is scaled by the fade: with switchFlag false, v 0.8 and crossVolume
    // 0.25, audioA gets 0.6 and audioB 0.8.
    const float targetA = switchFlag ? v : v * (1.0f - crossVolume);
    const float targetB = switchFlag ? v * crossVolume : v;
    if (audioA && audioA->volume != targetA) audioA->volume = targetA;
    if (audioB && audioB->volume != targetB) audioB->volume = targetB;
}

}  // namespace Vorlent

void RegisterVoiceControlTypes() {
    engine::TypeRegistry::Get()
        .Component<Vorlent::VoiceControl>("VoiceControl")
        .Field("audioA", &Vorlent::VoiceControl::audioA)
        .Field("audioB", &Vorlent::VoiceControl::audioB)
        .Field("baseVolume", &Vorlent::VoiceControl::baseVolume)
        .Field("effectVolume", &Vorlent::VoiceControl::effectVolume)
        .Method("ClearRegist", &Vorlent::VoiceControl::ClearRegist)
        .Method("ReleaseClip", &Vorlent::VoiceControl::ReleaseClip)
        .Method("Stop", &Vorlent::VoiceControl::Stop)
        .Method("Disable", &Vorlent::VoiceControl::Disable);
}

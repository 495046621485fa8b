/*
 * Drives one AudioChannel from the component's public fields. Sync() copies the fields into the
 * channel before a clip or one-shot starts and again on every LateUpdate, so edits to them take
 * effect without a setter. Pausing, seeking and the queries go through Live() instead, which
 * ignores a channel still tied to a mixer that is no longer the running one.
 */
#include "engine/audio/audio_source.h"

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"

namespace engine {

bool AudioSource::Sync() {
    // The mixer goes first, so the settings after it reach the channel when it is already on the
    // running mixer.
    channel_.SetMixer(AudioSystem::mixer());
    channel_.SetClip(clip);
    channel_.SetVolume(mute ? 0.0f : volume);
    channel_.SetPitch(pitch);
    channel_.SetLoop(loop);
    return channel_.mixer() != nullptr;
}

bool AudioSource::Live() const {
    return channel_.mixer() && channel_.mixer() == AudioSystem::mixer();
}

void AudioSource::Play() {
    if (!isActiveAndEnabled() || !Sync()) return;
    if (!clip) {
        LogWarning("AudioSource::Play(): no clip on '" + objectName() + "'");
        return;
    }
    channel_.Play();
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale) {
    if (!oneShot) {
        LogError("AudioSource::PlayOneShot(): no clip given on '" + objectName() + "'");
        return;
    }
    if (!isActiveAndEnabled() || !Sync()) return;
    channel_.PlayOneShot(std::move(oneShot), volumeScale);
}

void AudioSource::Stop() {
    channel_.Stop();
}

void AudioSource::Pause() {
    if (Live()) channel_.Pause();
}

void AudioSource::UnPause() {
    if (Live()) channel_.UnPause();
}

bool AudioSource::isPlaying() const {
    return Live() && channel_.isPlaying();
}

float AudioSource::time() const {
    return Live() ? static_cast<float>(channel_.time()) : 0.0f;
}

void AudioSource::SetTime(float seconds) {
    if (Live()) channel_.SetTime(seconds);
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    channel_.Stop();
}

void AudioSource::LateUpdate() {
    Sync();
}

}  // namespace engine

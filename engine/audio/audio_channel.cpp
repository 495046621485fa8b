/*
 * Plays one main clip and overlapping one-shots through a mixer group that belongs to the channel.
 * Volume, pitch and pause act on the group and so reach both kinds, while loop and position act on
 * the main voice alone. Attach makes the group and hands it the stored settings, and Detach
 * destroys it; a change of mixer goes through both. A group or voice of 0 means there is none.
 */
#include "engine/audio/audio_channel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"

namespace engine {

namespace {
constexpr float kMaxPitch = 3.0f;
}

AudioChannel::AudioChannel() = default;

AudioChannel::AudioChannel(std::shared_ptr<Mixer> mixer) : mixer_(std::move(mixer)) {
    Attach();
}

// The copy shares the mixer and clip but gets a group of its own, and starts with no voice and
// unpaused.
AudioChannel::AudioChannel(const AudioChannel& other)
    : mixer_(other.mixer_),
      clip_(other.clip_),
      volume_(other.volume_),
      pitch_(other.pitch_),
      loop_(other.loop_) {
    Attach();
}

AudioChannel& AudioChannel::operator=(const AudioChannel& other) {
    if (this == &other) return *this;
    // Must come before mixer_ changes, since the group can only be destroyed by the mixer that
    // made it.
    Detach();
    mixer_ = other.mixer_;
    clip_ = other.clip_;
    volume_ = other.volume_;
    pitch_ = other.pitch_;
    loop_ = other.loop_;
    Attach();
    return *this;
}

AudioChannel::~AudioChannel() {
    Detach();
}

void AudioChannel::SetMixer(std::shared_ptr<Mixer> mixer) {
    if (mixer == mixer_) return;
    Detach();
    mixer_ = std::move(mixer);
    Attach();
}

// Expects group_ to be clear already, or the earlier group would be lost. Volume and pitch set
// while there was no mixer take effect here.
void AudioChannel::Attach() {
    if (!mixer_) return;
    group_ = mixer_->CreateGroup();
    mixer_->SetGroupVolume(group_, volume_);
    mixer_->SetGroupPitch(group_, pitch_);
}

void AudioChannel::Detach() {
    if (mixer_ && group_ != 0) mixer_->DestroyGroup(group_);
    group_ = 0;
    voice_ = 0;
    paused_ = false;
}

void AudioChannel::SetClip(std::shared_ptr<AudioClip> clip) {
    // Setting the same clip again leaves it playing; a different one stops the main voice but not
    // the one-shots.
    if (clip == clip_) return;
    StopMain();
    clip_ = std::move(clip);
}

void AudioChannel::SetVolume(float volume) {
    // Checked first because clamping would not turn NaN into a value in range.
    if (!std::isfinite(volume)) {
        LogError("AudioChannel::SetVolume(): volume is not a number");
        return;
    }
    volume = std::clamp(volume, 0.0f, 1.0f);
    if (volume == volume_) return;
    volume_ = volume;
    if (mixer_) mixer_->SetGroupVolume(group_, volume_);
}

void AudioChannel::SetPitch(float pitch) {
    if (!std::isfinite(pitch)) {
        LogError("AudioChannel::SetPitch(): pitch is not a number");
        return;
    }
    pitch = std::clamp(pitch, 0.0f, kMaxPitch);
    if (pitch == pitch_) return;
    pitch_ = pitch;
    if (mixer_) mixer_->SetGroupPitch(group_, pitch_);
}

void AudioChannel::SetLoop(bool loop) {
    if (loop == loop_) return;
    loop_ = loop;
    // Only a voice already started needs telling; otherwise Play() passes the stored flag.
    if (mixer_ && voice_ != 0) mixer_->SetLoop(voice_, loop_);
}

double AudioChannel::time() const {
    if (!mixer_ || voice_ == 0 || !clip_) return 0.0;
    const std::optional<double> frame = mixer_->Position(voice_);
    // The mixer counts in frames: frame 22050 of a 44100 Hz clip is 0.5 s. A voice without a
    // position reads as 0.
    return frame ? *frame / clip_->frequency() : 0.0;
}

void AudioChannel::SetTime(double seconds) {
    if (!std::isfinite(seconds)) {
        LogError("AudioChannel::SetTime(): time is not a number");
        return;
    }
    // With no main voice the time is dropped, not kept for the next Play().
    if (!mixer_ || voice_ == 0 || !clip_) return;
    if (seconds < 0.0 || seconds > clip_->length()) {
        LogError("AudioChannel::SetTime(): " + std::to_string(seconds) +
                 " s is outside the clip '" + clip_->name() + "'");
        seconds = std::clamp(seconds, 0.0, clip_->length());
    }
    mixer_->SetPosition(voice_, seconds * clip_->frequency());
}

bool AudioChannel::isPlaying() const {
    // voice_ stays set after a clip runs out, so the mixer has to be asked as well.
    return !paused_ && voice_ != 0 && mixer_ && mixer_->IsActive(voice_);
}

void AudioChannel::Play() {
    if (!mixer_) {
        LogError("AudioChannel::Play(): no mixer");
        return;
    }
    if (!clip_) {
        LogWarning("AudioChannel::Play(): no clip");
        return;
    }
    StopMain();
    // Play() resumes a paused channel's one-shots too: the channel as a whole is playing.
    if (paused_) UnPause();
    // The voice starts at full volume because the group already applies volume_.
    voice_ = mixer_->Start(clip_, group_, 1.0f, loop_);
}

void AudioChannel::PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale) {
    if (!mixer_) {
        LogError("AudioChannel::PlayOneShot(): no mixer");
        return;
    }
    if (!clip) {
        LogError("AudioChannel::PlayOneShot(): no clip");
        return;
    }
    // The voice id is not kept, so a one-shot can only be stopped along with the whole group.
    mixer_->Start(std::move(clip), group_, volumeScale, false);
}

void AudioChannel::Stop() {
    if (mixer_ && group_ != 0) mixer_->StopGroup(group_);
    voice_ = 0;
    // Clears the pause too, so sounds started later are not held by it.
    if (paused_) UnPause();
}

void AudioChannel::Pause() {
    if (paused_ || !mixer_) return;
    paused_ = true;
    mixer_->SetGroupPaused(group_, true);
}

void AudioChannel::UnPause() {
    if (!paused_ || !mixer_) return;
    paused_ = false;
    mixer_->SetGroupPaused(group_, false);
}

void AudioChannel::StopMain() {
    if (mixer_ && voice_ != 0) mixer_->Stop(voice_);
    voice_ = 0;
}

}  // namespace engine

// The playback state of one audio source: its clip and settings, the main voice and the
// one-shots it started. Reads of time and isPlaying come from the mixer, so they follow
// whatever drives it (a device pulling audio or the silent clock).
#pragma once

#include <memory>

#include "engine/audio/audio_clip.h"
#include "engine/audio/mixer.h"

namespace engine {

class AudioChannel {
public:
    /// A channel with no mixer: it keeps its settings but plays nothing until SetMixer().
    AudioChannel();
    /// A stopped channel that plays through `mixer`.
    explicit AudioChannel(std::shared_ptr<Mixer> mixer);
    /// Copies the settings (clip, volume, pitch, loop, mixer), not the playback.
    AudioChannel(const AudioChannel& other);
    AudioChannel& operator=(const AudioChannel& other);
    /// Stops everything the channel started.
    ~AudioChannel();

    /// Moves the channel to another mixer (or none), stopping what it was playing.
    void SetMixer(std::shared_ptr<Mixer> mixer);
    const std::shared_ptr<Mixer>& mixer() const { return mixer_; }

    /// The clip Play() plays; changing it stops the main voice (one-shots go on).
    void SetClip(std::shared_ptr<AudioClip> clip);
    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    /// Gain of the main voice and the one-shots, clamped to [0, 1]. Setting an unchanged
    /// value costs nothing, so a wrapper may push its fields every frame.
    void SetVolume(float volume);
    float volume() const { return volume_; }
    /// Playback speed of the main voice and the one-shots, clamped to [0, 3].
    void SetPitch(float pitch);
    float pitch() const { return pitch_; }
    /// Whether the main voice wraps at the clip's end.
    void SetLoop(bool loop);
    bool loop() const { return loop_; }

    /// Position of the main voice in seconds of the clip (not scaled by pitch); 0 when
    /// stopped or finished.
    double time() const;
    /// Moves the main voice, clamped to the clip's length; ignored while stopped.
    void SetTime(double seconds);
    /// True from Play() until Stop(), Pause() or the end of a non-looping clip.
    bool isPlaying() const;
    /// True between Pause() and UnPause() (or Play()/Stop()).
    bool isPaused() const { return paused_ && voice_ != 0 && mixer_ && mixer_->IsActive(voice_); }

    /// Plays the clip from the start, replacing the main voice.
    void Play();
    /// Plays `clip` once over whatever is playing, at `volumeScale` times the volume;
    /// the channel's clip and main voice are untouched.
    void PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1.0f);
    /// Stops the main voice and every one-shot.
    void Stop();
    /// Holds the main voice and the one-shots where they are.
    void Pause();
    /// Resumes after Pause().
    void UnPause();

private:
    void Attach();
    void Detach();
    void StopMain();

    std::shared_ptr<Mixer> mixer_;
    std::shared_ptr<AudioClip> clip_;
    Mixer::GroupId group_ = 0;
    Mixer::VoiceId voice_ = 0;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    bool loop_ = false;
    bool paused_ = false;
};

}  // namespace engine

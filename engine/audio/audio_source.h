// A component that plays clips through the running audio system: its fields are the
// channel's settings, pushed every frame and at Play(). A disabled source, or one on an
// inactive object, is silent; without a started audio system it keeps its settings and
// reports that it is not playing.
#pragma once

#include <memory>

#include "engine/audio/audio_channel.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/behaviour.h"

namespace engine {

class AudioSource : public Behaviour {
public:
    /// What Play() plays; changing it stops the clip that was playing.
    std::shared_ptr<AudioClip> clip;
    /// Gain in [0, 1].
    float volume = 1.0f;
    /// Playback speed in [0, 3] (1 = normal).
    float pitch = 1.0f;
    /// Whether Play() wraps at the clip's end.
    bool loop = false;
    /// Plays the clip each time the source is enabled on an active object.
    bool playOnAwake = false;
    /// Silences the source without changing its volume.
    bool mute = false;

    /// Plays the clip from the start; nothing when disabled or without an audio system.
    void Play();
    /// Plays `oneShot` once over whatever is playing, at `volumeScale` times the volume;
    /// `clip` is left as it is.
    void PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale = 1.0f);
    /// Stops the clip and every one-shot.
    void Stop();
    /// Holds playback where it is.
    void Pause();
    /// Resumes after Pause().
    void UnPause();

    /// True from Play() until Stop(), Pause() or the end of a non-looping clip.
    bool isPlaying() const;
    /// Position in the clip in seconds; 0 when stopped.
    float time() const;
    /// Moves the playing clip, clamped to its length; ignored while stopped.
    void SetTime(float seconds);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    // Points the channel at the running mixer and pushes the fields; false without one.
    bool Sync();
    // The channel's mixer is the running one (a stopped system's voices no longer count).
    bool Live() const;

    AudioChannel channel_;
};

}  // namespace engine

// Sums playing voices into an output buffer. An output thread calls Mix() while the main
// thread starts, stops and changes voices, so every member takes the one lock.
// Voices advance by the frames they mix (or by Advance() when no device pulls audio), so
// playback state moves the same way with a real output or the silent clock.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace engine {

class Mixer {
public:
    /// Names a voice; 0 is no voice. Ids are never reused.
    using VoiceId = std::uint64_t;
    /// Names a group of voices sharing volume, pitch and pause (one audio source's
    /// voices); 0 is the default group, which stays at volume 1, pitch 1, unpaused.
    using GroupId = std::uint64_t;

    /// Voices beyond this many are refused, so a burst of one-shots cannot stall mixing.
    static constexpr int kMaxVoices = 64;

    Mixer();
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    /// A new group at volume 1, pitch 1, unpaused.
    GroupId CreateGroup();
    /// Stops the group's voices and forgets the group.
    void DestroyGroup(GroupId group);
    /// Gain applied to every voice of the group, clamped to [0, 1].
    void SetGroupVolume(GroupId group, float volume);
    /// Playback speed of every voice of the group (1 = normal); negative counts as 0.
    void SetGroupPitch(GroupId group, float pitch);
    /// A paused group's voices keep their place and neither sound nor advance.
    void SetGroupPaused(GroupId group, bool paused);

    /// Starts `clip` in `group` at `startFrame` (frames of the clip); 0 when refused.
    VoiceId Start(std::shared_ptr<const AudioClip> clip, GroupId group, float volumeScale,
                  bool loop, double startFrame = 0.0);
    /// Ends a voice; unknown or ended ids are ignored.
    void Stop(VoiceId voice);
    /// Ends every voice of the group.
    void StopGroup(GroupId group);
    /// Whether the voice wraps around at the clip's end instead of ending.
    void SetLoop(VoiceId voice, bool loop);
    /// Moves the voice to `frame` (of its clip), clamped to the clip.
    void SetPosition(VoiceId voice, double frame);
    /// The voice's position in frames of its clip; empty once it has ended or been stopped.
    std::optional<double> Position(VoiceId voice) const;
    /// Whether the voice has not yet ended (it may be paused).
    bool IsActive(VoiceId voice) const { return Position(voice).has_value(); }
    /// Voices that have not ended, in all groups.
    int ActiveVoiceCount() const;
    /// Voices of `group` that have not ended.
    int ActiveVoiceCount(GroupId group) const;

    /// Gain applied to the whole mix, clamped to [0, 1].
    void SetMasterVolume(float volume);
    float masterVolume() const;

    /// Writes `frames` frames of `outChannels` interleaved floats at `outRate` Hz into
    /// `out` (overwriting it) and advances the voices by that much time.
    void Mix(float* out, int frames, int outChannels, int outRate);
    /// Advances the voices by `seconds` without producing sound (no device is pulling).
    void Advance(double seconds);

private:
    struct Group {
        float volume = 1.0f;
        float pitch = 1.0f;
        bool paused = false;
    };
    struct Voice {
        VoiceId id = 0;
        GroupId group = 0;
        std::shared_ptr<const AudioClip> clip;
        double position = 0.0;
        float volumeScale = 1.0f;
        bool loop = false;
        bool ended = false;
    };

    Voice* FindLocked(VoiceId voice);
    const Voice* FindLocked(VoiceId voice) const;
    const Group& GroupLocked(GroupId group) const;
    // Moves ended voices out so that their clips are released after the lock is let go.
    std::vector<Voice> TakeEndedLocked();
    void MixVoiceLocked(Voice& voice, const Group& group, float* out, int frames, int outChannels,
                        int outRate);

    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    std::unordered_map<GroupId, Group> groups_;
    Group defaultGroup_;
    VoiceId nextVoice_ = 1;
    GroupId nextGroup_ = 1;
    float master_ = 1.0f;
};

}  // namespace engine

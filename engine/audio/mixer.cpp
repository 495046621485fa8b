/*
 * Plays clips by stepping a fractional frame position through each voice's samples, blending
 * neighbouring frames and adding the scaled result to the caller's buffer. A voice enters through
 * Start(), is moved by Mix() or Advance(), and is marked ended at its clip's end or by a stop
 * call. Marked voices stay in the list until a later main-thread call sweeps them out, so lookups,
 * counts and mixing skip them by their flag. Methods whose names end in Locked expect the caller
 * to hold the mutex.
 */
#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"

namespace engine {
namespace {

// NaN and both infinities become 0, so a bad gain silences: 1.7 gives 1, but +infinity gives 0.
float ClampUnit(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

// Moves a voice on by `frames` of its clip: a looping voice wraps, another ends at the end.
void AdvancePosition(double& position, bool& ended, bool loop, double frames, double length) {
    // A live voice must stay below `length`, because mixing turns the position into an index. With
    // length 100, position 98.5 and 3 frames to go, a loop lands on 1.5, while a one-shot stops at
    // 100 and is marked ended. fmod also handles a step spanning several loops.
    position += frames;
    if (position < length) return;
    if (loop) {
        position = std::fmod(position, length);
    } else {
        position = length;
        ended = true;
    }
}

}  // namespace

Mixer::Mixer() {
    // Start() refuses voices beyond this count, so push_back never reallocates under the lock.
    voices_.reserve(kMaxVoices);
}
Mixer::~Mixer() = default;

Mixer::GroupId Mixer::CreateGroup() {
    std::lock_guard lock(mutex_);
    const GroupId id = nextGroup_++;
    groups_.emplace(id, Group{});
    return id;
}

void Mixer::DestroyGroup(GroupId group) {
    std::vector<Voice> ended;
    {
        std::lock_guard lock(mutex_);
        // Voices end before their group goes: a live one left behind would fall back to the
        // default group in GroupLocked() and play on.
        for (Voice& v : voices_)
            if (v.group == group) v.ended = true;
        groups_.erase(group);
        ended = TakeEndedLocked();
    }
}

// Unknown ids are ignored, and so is 0: the map holds no entry for it, which keeps the default
// group's settings fixed.
void Mixer::SetGroupVolume(GroupId group, float volume) {
    std::lock_guard lock(mutex_);
    if (auto it = groups_.find(group); it != groups_.end()) it->second.volume = ClampUnit(volume);
}

void Mixer::SetGroupPitch(GroupId group, float pitch) {
    std::lock_guard lock(mutex_);
    if (auto it = groups_.find(group); it != groups_.end())
        it->second.pitch = std::isfinite(pitch) ? std::max(pitch, 0.0f) : 0.0f;
}

void Mixer::SetGroupPaused(GroupId group, bool paused) {
    std::lock_guard lock(mutex_);
    if (auto it = groups_.find(group); it != groups_.end()) it->second.paused = paused;
}

Mixer::VoiceId Mixer::Start(std::shared_ptr<const AudioClip> clip, GroupId group, float volumeScale,
                            bool loop, double startFrame) {
    if (!clip || clip->samples() == 0) {
        LogError("Mixer::Start(): no clip to play");
        return 0;
    }
    // Locals are destroyed in reverse order, so declaring `ended` before the lock frees the mutex
    // first and the clips after it. Swapping the two would make the output thread wait for that
    // release. Stop(), StopGroup() and Advance() depend on the same order.
    std::vector<Voice> ended;
    std::lock_guard lock(mutex_);
    // Sweeping comes before the limit check, or finished voices that Mix() left behind would count
    // against it.
    ended = TakeEndedLocked();
    if (group != 0 && !groups_.contains(group)) {
        LogError("Mixer::Start(): unknown group " + std::to_string(group));
        return 0;
    }
    if (voices_.size() >= static_cast<std::size_t>(kMaxVoices)) {
        LogWarning("Mixer::Start(): " + std::to_string(kMaxVoices) + " voices already playing; '" +
                   clip->name() + "' dropped");
        return 0;
    }
    const double length = static_cast<double>(clip->samples());
    Voice voice;
    voice.id = nextVoice_++;
    voice.group = group;
    voice.clip = std::move(clip);
    voice.position = std::isfinite(startFrame) ? std::clamp(startFrame, 0.0, length) : 0.0;
    // There is no upper limit here, unlike group and master volume: a scale of 2 doubles the
    // voice, and the final clamp in Mix() bounds the sum.
    voice.volumeScale = std::isfinite(volumeScale) ? std::max(volumeScale, 0.0f) : 0.0f;
    voice.loop = loop;
    // In a clip of 1000 frames, a start at 1500 clamps to 1000. A one-shot is then ended from the
    // outset, though its id is still returned, and a loop begins at 0.
    voice.ended = voice.position >= length && !loop;
    if (loop && voice.position >= length) voice.position = 0.0;
    voices_.push_back(std::move(voice));
    return voices_.back().id;
}

void Mixer::Stop(VoiceId voice) {
    std::vector<Voice> ended;
    std::lock_guard lock(mutex_);
    if (Voice* v = FindLocked(voice)) v->ended = true;
    ended = TakeEndedLocked();
}

void Mixer::StopGroup(GroupId group) {
    std::vector<Voice> ended;
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_)
        if (v.group == group) v.ended = true;
    ended = TakeEndedLocked();
}

// Matters when the voice next reaches its end; one that has already ended is not revived, since
// FindLocked() skips it.
void Mixer::SetLoop(VoiceId voice, bool loop) {
    std::lock_guard lock(mutex_);
    if (Voice* v = FindLocked(voice)) v->loop = loop;
}

void Mixer::SetPosition(VoiceId voice, double frame) {
    std::lock_guard lock(mutex_);
    Voice* v = FindLocked(voice);
    if (!v) return;
    const double length = static_cast<double>(v->clip->samples());
    v->position = std::isfinite(frame) ? std::clamp(frame, 0.0, length) : 0.0;
    // As in Start(), a live voice may not sit at the end, so a loop returns to 0 and a one-shot
    // ends.
    if (v->position >= length) {
        if (v->loop)
            v->position = 0.0;
        else
            v->ended = true;
    }
}

std::optional<double> Mixer::Position(VoiceId voice) const {
    std::lock_guard lock(mutex_);
    const Voice* v = FindLocked(voice);
    if (!v) return std::nullopt;
    return v->position;
}

int Mixer::ActiveVoiceCount() const {
    std::lock_guard lock(mutex_);
    // Mix() can end voices without removing them, so the list's size may be too high.
    return static_cast<int>(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.ended; }));
}

int Mixer::ActiveVoiceCount(GroupId group) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [&](const Voice& v) {
        return !v.ended && v.group == group;
    }));
}

void Mixer::SetMasterVolume(float volume) {
    std::lock_guard lock(mutex_);
    master_ = ClampUnit(volume);
}

float Mixer::masterVolume() const {
    std::lock_guard lock(mutex_);
    return master_;
}

void Mixer::Mix(float* out, int frames, int outChannels, int outRate) {
    if (!out || frames <= 0 || outChannels <= 0 || outRate <= 0) {
        LogError("Mixer::Mix(): bad buffer (" + std::to_string(frames) + " frames, " +
                 std::to_string(outChannels) + " channels, " + std::to_string(outRate) + " Hz)");
        return;
    }
    const std::size_t count = static_cast<std::size_t>(frames) * outChannels;
    std::fill(out, out + count, 0.0f);
    // Ended voices are left in place: their clips are released on the main thread, so the
    // output thread never frees memory.
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        if (v.ended) continue;
        const Group& g = GroupLocked(v.group);
        if (g.paused) continue;
        MixVoiceLocked(v, g, out, frames, outChannels, outRate);
    }
    // Limiting the sum rather than single voices lets the master volume bring a loud mix back into
    // range: a sum of 1.6 at master 0.5 gives 0.8, but at master 1 it is cut to 1.
    for (std::size_t i = 0; i < count; ++i) out[i] = std::clamp(out[i] * master_, -1.0f, 1.0f);
}

void Mixer::MixVoiceLocked(Voice& v, const Group& g, float* out, int frames, int outChannels,
                           int outRate) {
    const AudioClip& clip = *v.clip;
    // Clip frames per output frame: a 22050 Hz clip at pitch 1 on a 44100 Hz output gives 0.5, so
    // positions run 0, 0.5, 1 and every second output frame is a blend of two clip frames.
    const double step = static_cast<double>(g.pitch) * clip.frequency() / outRate;
    if (step <= 0.0) return;  // pitch 0 holds the voice still and silent
    const float gain = g.volume * v.volumeScale;
    const float* data = clip.data().data();
    const int channels = clip.channels();
    const std::size_t length = clip.samples();
    const double end = static_cast<double>(length);
    for (int f = 0; f < frames && !v.ended; ++f) {
        const std::size_t i0 = static_cast<std::size_t>(v.position);
        const float frac = static_cast<float>(v.position - static_cast<double>(i0));
        // Past the last frame comes the first again when looping, else silence.
        const std::size_t i1 = i0 + 1 < length ? i0 + 1 : (v.loop ? 0 : length);
        float* o = out + static_cast<std::size_t>(f) * outChannels;
        for (int c = 0; c < outChannels; ++c) {
            float sample;
            if (outChannels == 1 && channels == 2) {
                // Stereo into one output is averaged so that neither side is lost: 1.0 and 0.5
                // give 0.75.
                const float a = 0.5f * (data[i0 * 2] + data[i0 * 2 + 1]);
                const float b = i1 < length ? 0.5f * (data[i1 * 2] + data[i1 * 2 + 1]) : 0.0f;
                sample = a + (b - a) * frac;
            } else {
                const int sc = c % channels;  // mono feeds every channel; stereo maps L/R
                const float a = data[i0 * channels + sc];
                const float b = i1 < length ? data[i1 * channels + sc] : 0.0f;
                sample = a + (b - a) * frac;
            }
            o[c] += sample * gain;
        }
        // Moves once per output frame, after every channel has read the same position. If this
        // ends the voice, the loop stops and the rest of the buffer gets nothing from it.
        AdvancePosition(v.position, v.ended, v.loop, step, end);
    }
}

void Mixer::Advance(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0) {
        LogError("Mixer::Advance(): bad time step " + std::to_string(seconds));
        return;
    }
    std::vector<Voice> ended;
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        if (v.ended) continue;
        const Group& g = GroupLocked(v.group);
        if (g.paused) continue;
        // Half a second of a 44100 Hz clip at pitch 2 moves 44100 frames; pitch 0 moves none.
        const double frames = seconds * v.clip->frequency() * g.pitch;
        AdvancePosition(v.position, v.ended, v.loop, frames,
                        static_cast<double>(v.clip->samples()));
    }
    ended = TakeEndedLocked();
}

// The pointer is good only while the lock is held, since a sweep moves voices within the list.
Mixer::Voice* Mixer::FindLocked(VoiceId voice) {
    for (Voice& v : voices_)
        if (v.id == voice && !v.ended) return &v;
    return nullptr;
}

const Mixer::Voice* Mixer::FindLocked(VoiceId voice) const {
    for (const Voice& v : voices_)
        if (v.id == voice && !v.ended) return &v;
    return nullptr;
}

const Mixer::Group& Mixer::GroupLocked(GroupId group) const {
    if (group == 0) return defaultGroup_;
    auto it = groups_.find(group);
    // The reference must not outlive the lock, because DestroyGroup() erases the entry.
    return it != groups_.end() ? it->second : defaultGroup_;
}

std::vector<Mixer::Voice> Mixer::TakeEndedLocked() {
    std::vector<Voice> ended;
    // Live voices keep their order at the front. Moving the ended ones out hands their clip
    // references to the caller, so erase() below releases no clip.
    auto split = std::stable_partition(voices_.begin(), voices_.end(),
                                       [](const Voice& v) { return !v.ended; });
    ended.assign(std::make_move_iterator(split), std::make_move_iterator(voices_.end()));
    voices_.erase(split, voices_.end());
    return ended;
}

}  // namespace engine

// A decoded sound: interleaved float samples in [-1, 1] with their rate and channel count.
// Immutable once made, so the mixer's thread can read it while the main thread holds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class AudioClip : public Object {
public:
    /// Most channels a clip may have (mono or stereo).
    static constexpr int kMaxChannels = 2;

    /// Wraps already-decoded samples; use Create() or the loaders, which check them.
    AudioClip(std::string name, int channels, int frequency, std::vector<float> samples);

    /// Reads a WAV file (PCM 8/16/24/32-bit or 32-bit float, mono or stereo); null and one
    /// error line naming the file when it cannot be read or decoded.
    static std::shared_ptr<AudioClip> LoadWav(const std::string& path);
    /// Decodes WAV bytes; `name` names the clip and the source in the error line.
    static std::shared_ptr<AudioClip> FromWavBytes(std::span<const std::uint8_t> bytes,
                                                   std::string_view name);
    /// A clip from interleaved samples; null (with a log line) for a bad channel count,
    /// rate, or a sample count that is not a whole number of frames.
    static std::shared_ptr<AudioClip> Create(std::string name, int channels, int frequency,
                                             std::vector<float> samples);

    /// Duration in seconds.
    double length() const;
    /// Sample rate in frames per second.
    int frequency() const { return frequency_; }
    /// Interleaved channels per frame.
    int channels() const { return channels_; }
    /// Number of frames (one sample per channel each).
    std::size_t samples() const { return frames_; }
    /// The interleaved samples, channels() per frame.
    const std::vector<float>& data() const { return data_; }

private:
    std::vector<float> data_;
    std::size_t frames_;
    int channels_;
    int frequency_;
};

}  // namespace engine

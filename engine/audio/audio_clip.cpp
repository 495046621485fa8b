/*
 * Turns WAV bytes or ready-made samples into AudioClip objects. LoadWav reads a whole file into
 * memory and FromWavBytes takes a buffer; both pass the bytes to DecodeWav, which walks the
 * chunks, has ParseFormat and CheckFormat vet the format, then converts the samples one by one
 * with DecodeSample. Failures come back as text in a DecodeResult, so the decoding helpers never
 * log; the public functions do, and return null. Create skips decoding and checks its arguments
 * itself.
 */
#include "engine/audio/audio_clip.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "engine/core/log.h"

namespace engine {
namespace {

constexpr std::uint16_t kFormatPcm = 0x0001;
constexpr std::uint16_t kFormatFloat = 0x0003;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// Highest sample rate accepted, for decoded files and Create() alike. It fits an int, so the later
// casts of a checked rate to int keep its value.
constexpr std::uint32_t kMaxFrequency = 768000;

// Builds the value byte by byte, so `p` needs no alignment: bytes 80 BB give 0xBB80, which is
// 48000. The caller makes sure the bytes exist.
std::uint16_t ReadU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t ReadU32(const std::uint8_t* p) {
    // Each byte is widened before its shift; p[3] << 24 on a plain int could run into the sign
    // bit.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool HasId(const std::uint8_t* p, const char* id) {
    return std::memcmp(p, id, 4) == 0;
}

struct WavFormat {
    std::uint16_t tag = 0;
    std::uint16_t channels = 0;
    std::uint32_t frequency = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bits = 0;
};

struct Decoded {
    WavFormat format;
    std::vector<float> samples;
};

// Either the decoded clip data or the reason it could not be decoded.
struct DecodeResult {
    // Empty exactly when decoding failed; `error` then holds the reason.
    std::optional<Decoded> value;
    std::string error;
};

DecodeResult Fail(std::string reason) {
    return {std::nullopt, std::move(reason)};
}

// Returns the reason for a failure, so an empty result means success. The caller has already
// checked that `size` bytes are present at `body`.
std::optional<std::string> ParseFormat(const std::uint8_t* body, std::uint32_t size,
                                       WavFormat& format) {
    if (size < 16) return "fmt chunk is " + std::to_string(size) + " bytes, needs 16";
    format.tag = ReadU16(body);
    format.channels = ReadU16(body + 2);
    format.frequency = ReadU32(body + 4);
    format.blockAlign = ReadU16(body + 12);
    format.bits = ReadU16(body + 14);
    if (format.tag == kFormatExtensible) {
        // The real format sits in the first two bytes of the sub-format GUID.
        if (size < 40) return std::string("extensible fmt chunk is shorter than 40 bytes");
        format.tag = ReadU16(body + 24);
    }
    return std::nullopt;
}

std::optional<std::string> CheckFormat(const WavFormat& f) {
    if (f.channels == 0) return std::string("zero channels");
    if (f.channels > AudioClip::kMaxChannels)
        return "unsupported channel count " + std::to_string(f.channels);
    if (f.frequency == 0 || f.frequency > kMaxFrequency)
        return "unsupported sample rate " + std::to_string(f.frequency);
    const bool pcm =
        f.tag == kFormatPcm && (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
    const bool flt = f.tag == kFormatFloat && (f.bits == 32 || f.bits == 64);
    // Tested before the bit depth, so an unknown tag is reported as such and not as a bad depth.
    if (f.tag != kFormatPcm && f.tag != kFormatFloat)
        return "unsupported format tag " + std::to_string(f.tag);
    if (!pcm && !flt) return "unsupported bit depth " + std::to_string(f.bits);
    // Samples must be packed without padding: 16-bit stereo needs 2 * (16 / 8) = 4. DecodeWav
    // relies on this when it steps by sample width, and on the result being non-zero when it
    // divides by it.
    if (f.blockAlign != f.channels * (f.bits / 8))
        return "block align " + std::to_string(f.blockAlign) + " does not match " +
               std::to_string(f.channels) + " channels of " + std::to_string(f.bits) + " bits";
    return std::nullopt;
}

// Converts one sample at `p`, whose format must have passed CheckFormat. Integer samples are
// divided by half their range, so 16-bit -32768 becomes -1 and 32767 lands just under 1. Float
// samples keep their value and are not clamped.
float DecodeSample(const std::uint8_t* p, const WavFormat& f) {
    if (f.tag == kFormatFloat) {
        double v = 0.0;
        if (f.bits == 32) {
            float x;
            std::memcpy(&x, p, 4);  // host is little-endian, as WAV is
            v = x;
        } else {
            std::memcpy(&v, p, 8);
        }
        // A NaN or infinity would poison every mix it enters.
        return std::isfinite(v) ? static_cast<float>(v) : 0.0f;
    }
    switch (f.bits) {
        case 8:
            // 8-bit WAV samples are unsigned with silence at 128: 0 gives -1, 128 gives 0 and 255
            // gives about 0.992.
            return (static_cast<int>(p[0]) - 128) / 128.0f;
        case 16:
            return static_cast<std::int16_t>(ReadU16(p)) / 32768.0f;
        case 24: {
            std::int32_t v = static_cast<std::int32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
            // Extends the sign from bit 23: 0xFFFFFF becomes -1 and 0x800000 becomes -8388608,
            // which scales to -1.0.
            if (v & 0x800000) v -= 0x1000000;
            return static_cast<float>(v / 8388608.0);
        }
        default:
            // Only 32-bit PCM is left here, since CheckFormat let no other depth through.
            return static_cast<float>(static_cast<std::int32_t>(ReadU32(p)) / 2147483648.0);
    }
}

DecodeResult DecodeWav(std::span<const std::uint8_t> bytes) {
    const std::size_t size = bytes.size();
    if (size < 12) return Fail("truncated RIFF header (" + std::to_string(size) + " bytes)");
    const std::uint8_t* base = bytes.data();
    if (!HasId(base, "RIFF") || !HasId(base + 8, "WAVE")) return Fail("not a RIFF WAVE file");

    // The RIFF size field is often wrong in the wild; the buffer's size bounds the walk.
    std::optional<WavFormat> format;
    const std::uint8_t* data = nullptr;
    std::uint32_t dataSize = 0;
    std::size_t offset = 12;
    // `offset` never passes `size`, so the subtraction cannot wrap. The two chunks may come in
    // either order, others are skipped, and the walk ends once both are found.
    while (size - offset >= 8 && (!format || !data)) {
        const std::uint8_t* header = base + offset;
        const std::uint32_t chunkSize = ReadU32(header + 4);
        const std::size_t available = size - offset - 8;
        if (HasId(header, "fmt ")) {
            if (chunkSize > available) return Fail("truncated fmt chunk");
            WavFormat f;
            if (auto error = ParseFormat(header + 8, chunkSize, f)) return Fail(*error);
            format = f;
        } else if (HasId(header, "data")) {
            if (chunkSize > available)
                return Fail("data chunk claims " + std::to_string(chunkSize) + " bytes but only " +
                            std::to_string(available) + " are present");
            data = header + 8;
            dataSize = chunkSize;
        }
        // Chunks are padded to an even size; a size near the end of the buffer stops the walk.
        const std::uint64_t next =
            static_cast<std::uint64_t>(offset) + 8 + chunkSize + (chunkSize & 1);
        // An odd-sized last chunk without its pad byte puts `next` one past the end; the walk then
        // stops and keeps what it has found. The 64-bit sum keeps a huge chunk size from wrapping.
        if (next > size) break;
        offset = static_cast<std::size_t>(next);
    }
    if (!format) return Fail("no fmt chunk");
    // Has to come before the division by blockAlign below, which it guarantees is not zero.
    if (auto error = CheckFormat(*format)) return Fail(*error);
    if (!data) return Fail("no data chunk");

    // A partial last frame (a cut-off write) is dropped, not read past.
    const std::size_t frames = dataSize / format->blockAlign;
    if (frames == 0) return Fail("data chunk holds no samples");
    const std::size_t width = format->bits / 8;
    Decoded decoded;
    decoded.format = *format;
    // Ten data bytes of 16-bit stereo make 10 / 4 = 2 frames, hence 4 samples; the last two bytes
    // are left out.
    decoded.samples.resize(frames * format->channels);
    for (std::size_t i = 0; i < decoded.samples.size(); ++i)
        decoded.samples[i] = DecodeSample(data + i * width, *format);
    return {std::move(decoded), {}};
}

}  // namespace

// frames_ is computed from data_, not from the moved-from parameter, so data_ must stay declared
// before frames_ in the class.
AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<float> samples)
    : Object(std::move(name)),
      data_(std::move(samples)),
      frames_(channels > 0 ? data_.size() / static_cast<std::size_t>(channels) : 0),
      channels_(channels),
      frequency_(frequency) {}

std::shared_ptr<AudioClip> AudioClip::LoadWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        LogError("cannot load audio clip '" + path + "': file cannot be opened");
        return nullptr;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (in.bad()) {
        LogError("cannot load audio clip '" + path + "': read error");
        return nullptr;
    }
    DecodeResult result = DecodeWav(bytes);
    if (!result.value) {
        LogError("cannot load audio clip '" + path + "': " + result.error);
        return nullptr;
    }
    // Clips are named after their file, without folder or extension.
    return std::make_shared<AudioClip>(
        std::filesystem::path(path).stem().string(), result.value->format.channels,
        static_cast<int>(result.value->format.frequency), std::move(result.value->samples));
}

std::shared_ptr<AudioClip> AudioClip::FromWavBytes(std::span<const std::uint8_t> bytes,
                                                   std::string_view name) {
    DecodeResult result = DecodeWav(bytes);
    if (!result.value) {
        LogError("cannot load audio clip '" + std::string(name) + "': " + result.error);
        return nullptr;
    }
    return std::make_shared<AudioClip>(std::string(name), result.value->format.channels,
                                       static_cast<int>(result.value->format.frequency),
                                       std::move(result.value->samples));
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int channels, int frequency,
                                             std::vector<float> samples) {
    if (channels < 1 || channels > kMaxChannels) {
        LogError("AudioClip::Create(): channel count " + std::to_string(channels) +
                 " is not 1 or 2");
        return nullptr;
    }
    // The test for values below 1 comes first, so a negative rate is never cast to unsigned.
    if (frequency < 1 || static_cast<std::uint32_t>(frequency) > kMaxFrequency) {
        LogError("AudioClip::Create(): sample rate " + std::to_string(frequency) +
                 " is out of range");
        return nullptr;
    }
    // Three samples for two channels are refused, as is an empty vector.
    if (samples.empty() || samples.size() % static_cast<std::size_t>(channels) != 0) {
        LogError("AudioClip::Create(): " + std::to_string(samples.size()) +
                 " samples are not a whole, non-zero number of frames");
        return nullptr;
    }
    return std::make_shared<AudioClip>(std::move(name), channels, frequency, std::move(samples));
}

// 24000 frames at 48000 per second last 0.5 s. The guard covers clips built directly through the
// constructor, which does not check the rate.
double AudioClip::length() const {
    return frequency_ > 0 ? static_cast<double>(frames_) / frequency_ : 0.0;
}

}  // namespace engine

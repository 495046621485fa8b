/*
 * Tests how AudioClip turns WAV bytes, WAV files and raw samples into float clips, and how it
 * refuses bad ones. MakeWav builds a small WAV image in memory from a WavSpec, whose odd values
 * produce the malformed inputs. Two parameterised suites run tables of images through
 * FromWavBytes: one compares the decoded samples, the other expects null and a single log line
 * giving the reason. Separate tests cover truncation at each length, an oversized chunk, files on
 * disk and direct creation from samples.
 */
#include "engine/audio/audio_clip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace engine {
namespace {

using Bytes = std::vector<std::uint8_t>;

// WAV numbers are little-endian, so the low byte goes first: 0x1234 is stored as 34 12. Bits above
// the sixteenth are dropped.
void PutU16(Bytes& b, unsigned v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void PutU32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}
// Copies exactly four characters without looking for a terminator, so the id must have at least
// four; "fmt " needs its trailing space.
void PutId(Bytes& b, const char* id) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(id[i]));
}

// Fields of a canonical 44-byte-header WAV; the odd values make the bad cases.
struct WavSpec {
    // In the WAV format, tag 1 is integer PCM and tag 3 is IEEE float.
    unsigned tag = 1;
    unsigned channels = 1;
    std::uint32_t rate = 8000;
    unsigned bits = 16;
    int blockAlign = -1;  // -1: channels * bits / 8
    Bytes data;
    // Signed and wider than the 32-bit field, so that -1 can mean "not set" while each possible
    // size can still be claimed.
    std::int64_t claimedData = -1;  // -1: the real size
    std::uint32_t fmtSize = 16;
};

// Lays the image out as a 12-byte RIFF header, the fmt chunk and the data chunk. With the default
// fmt size the fmt body covers bytes 20 to 35 and the samples begin at byte 44; the truncation
// cases rely on these offsets.
Bytes MakeWav(const WavSpec& s) {
    Bytes b;
    PutId(b, "RIFF");
    PutU32(b, 0);  // RIFF size, patched below
    PutId(b, "WAVE");
    PutId(b, "fmt ");
    PutU32(b, s.fmtSize);
    // 16-bit stereo gives 2 * 16 / 8 = 4. Depths that are not whole bytes round down, 12 bits to 1
    // and 4 bits to 0, so those cases set blockAlign themselves.
    const unsigned align = s.blockAlign >= 0 ? s.blockAlign : s.channels * s.bits / 8;
    Bytes fmt;
    PutU16(fmt, s.tag);
    PutU16(fmt, s.channels);
    PutU32(fmt, s.rate);
    PutU32(fmt, s.rate * align);
    PutU16(fmt, align);
    PutU16(fmt, s.bits);
    // A size below 16 cuts the last fields off and a larger one pads with zeros, so the chunk body
    // always matches the size written in its header.
    fmt.resize(s.fmtSize, 0);
    b.insert(b.end(), fmt.begin(), fmt.end());
    PutId(b, "data");
    PutU32(b, s.claimedData >= 0 ? static_cast<std::uint32_t>(s.claimedData)
                                 : static_cast<std::uint32_t>(s.data.size()));
    b.insert(b.end(), s.data.begin(), s.data.end());
    // RIFF chunks start on even offsets. The pad byte is not counted in the data size, but it is
    // in the RIFF size computed next.
    if (s.data.size() % 2) b.push_back(0);
    // The RIFF size leaves out the first eight bytes, which are the id and the size field itself.
    const std::uint32_t riff = static_cast<std::uint32_t>(b.size() - 8);
    std::memcpy(b.data() + 4, &riff, 4);
    return b;
}

Bytes Le16(std::initializer_list<int> values) {
    Bytes b;
    // The cast and mask turn a negative value into its two's complement form: -32768 becomes
    // 0x8000, stored as 00 80.
    for (int v : values) PutU16(b, static_cast<unsigned>(v) & 0xFFFF);
    return b;
}

Bytes LeFloat(std::initializer_list<float> values) {
    Bytes b;
    for (float v : values) {
        std::uint32_t u;
        // Copies the bit pattern, since a cast would convert the value to an integer.
        std::memcpy(&u, &v, 4);
        PutU32(b, u);
    }
    return b;
}

struct GoodCase {
    const char* name;
    WavSpec wav;
    int channels;
    // Interleaved, with one float per channel for each frame.
    std::vector<float> samples;
};

class WavDecodes : public ::testing::TestWithParam<GoodCase> {};

TEST_P(WavDecodes, SamplesMatch) {
    const GoodCase& c = GetParam();
    const Bytes bytes = MakeWav(c.wav);
    auto clip = AudioClip::FromWavBytes(bytes, c.name);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name(), c.name);
    EXPECT_EQ(clip->channels(), c.channels);
    EXPECT_EQ(clip->frequency(), static_cast<int>(c.wav.rate));
    // samples() counts frames, not floats: four stereo values make two samples.
    EXPECT_EQ(clip->samples(), c.samples.size() / c.channels);
    // An assertion that ends the test, because the loop below indexes the clip's data by the
    // expected size.
    ASSERT_EQ(clip->data().size(), c.samples.size());
    for (std::size_t i = 0; i < c.samples.size(); ++i)
        EXPECT_FLOAT_EQ(clip->data()[i], c.samples[i]) << "sample " << i;
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Integer samples are divided by half their range. 8-bit data is unsigned around 128, so 255 gives
// 127 / 128; the 24-bit bytes 00 00 40 are 0x400000, and 4194304 / 8388608 = 0.5. Float data
// passes through unclamped, as the 1.5 shows.
INSTANTIATE_TEST_SUITE_P(
    Formats, WavDecodes,
    ::testing::Values(
        GoodCase{"pcm8_mono", {.bits = 8, .data = {0, 128, 255}}, 1, {-1.0f, 0.0f, 127 / 128.0f}},
        GoodCase{"pcm16_stereo",
                 {.channels = 2, .rate = 44100, .data = Le16({-32768, 16384, 32767, 0})},
                 2,
                 {-1.0f, 0.5f, 32767 / 32768.0f, 0.0f}},
        GoodCase{"pcm24_mono",
                 {.rate = 48000,
                  .bits = 24,
                  .data = {0x00, 0x00, 0x80, 0x00, 0x00, 0x40, 0xFF, 0xFF, 0xFF}},
                 1,
                 {-1.0f, 0.5f, -1 / 8388608.0f}},
        GoodCase{
            "pcm32_mono", {.bits = 32, .data = {0, 0, 0, 0x40, 0, 0, 0, 0xC0}}, 1, {0.5f, -0.5f}},
        GoodCase{"float32_stereo",
                 {.tag = 3,
                  .channels = 2,
                  .rate = 96000,
                  .bits = 32,
                  .data = LeFloat({0.25f, -0.75f, 1.5f, 0.0f})},
                 2,
                 {0.25f, -0.75f, 1.5f, 0.0f}},
        // A NaN would poison every mix it enters, so it decodes as silence.
        GoodCase{
            "float32_nan", {.tag = 3, .bits = 32, .data = LeFloat({kNaN, 0.5f})}, 1, {0.0f, 0.5f}},
        // The last, partial frame of a cut-off write is dropped, not read past.
        GoodCase{"partial_frame", {.data = {0x00, 0x40, 0x00}}, 1, {0.5f}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
    const char* name;
    Bytes bytes;
    // A part of the expected log line, which ties each case to the check meant to refuse it.
    const char* reason;
};

class WavRejects : public ::testing::TestWithParam<BadCase> {};

TEST_P(WavRejects, NullWithReason) {
    const BadCase& c = GetParam();
    LogCapture cap;
    EXPECT_EQ(AudioClip::FromWavBytes(c.bytes, "bad.wav"), nullptr);
    // One failure gives one line, so a bad file does not flood the log.
    ASSERT_EQ(cap.lines().size(), 1u);
    EXPECT_TRUE(cap.Contains("cannot load audio clip 'bad.wav': ")) << cap.lines()[0];
    EXPECT_TRUE(cap.Contains(c.reason)) << cap.lines()[0];
}

Bytes Truncate(Bytes b, std::size_t n) {
    b.resize(n);
    return b;
}

// 44 header bytes and 8 of samples, 52 in all. Cutting at 30 lands inside the fmt body, at 36 just
// after it, and at 48 halfway through the samples.
const Bytes kGood = MakeWav({.data = Le16({1, 2, 3, 4})});

// Each case breaks one thing and keeps the rest valid where it can, so that an earlier check does
// not hide the one under test. The garbage text is 13 bytes for this reason: long enough to hold a
// 12-byte RIFF header, it fails on its content and not its length.
INSTANTIATE_TEST_SUITE_P(
    BadData, WavRejects,
    ::testing::Values(
        BadCase{"empty", {}, "truncated RIFF header (0 bytes)"},
        BadCase{"garbage", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'},
                "not a RIFF WAVE file"},
        BadCase{"cut_in_fmt", Truncate(kGood, 30), "truncated fmt chunk"},
        BadCase{"cut_before_data", Truncate(kGood, 36), "no data chunk"},
        BadCase{"cut_in_data", Truncate(kGood, 48),
                "data chunk claims 8 bytes but only 4 are present"},
        BadCase{"claims_more_data", MakeWav({.data = Le16({1, 2}), .claimedData = 1000}),
                "data chunk claims 1000 bytes but only 4 are present"},
        BadCase{"short_fmt", MakeWav({.data = Le16({1}), .fmtSize = 14}),
                "fmt chunk is 14 bytes, needs 16"},
        BadCase{"zero_channels", MakeWav({.channels = 0, .blockAlign = 2, .data = Le16({1})}),
                "zero channels"},
        BadCase{"six_channels", MakeWav({.channels = 6, .data = Le16({1, 2, 3, 4, 5, 6})}),
                "unsupported channel count 6"},
        BadCase{"zero_rate", MakeWav({.rate = 0, .data = Le16({1})}), "unsupported sample rate 0"},
        BadCase{"adpcm", MakeWav({.tag = 2, .bits = 4, .blockAlign = 1, .data = {1, 2}}),
                "unsupported format tag 2"},
        BadCase{"pcm12", MakeWav({.bits = 12, .blockAlign = 2, .data = Le16({1})}),
                "unsupported bit depth 12"},
        BadCase{"float16", MakeWav({.tag = 3, .bits = 16, .data = Le16({1})}),
                "unsupported bit depth 16"},
        BadCase{"bad_align", MakeWav({.channels = 2, .blockAlign = 3, .data = Le16({1, 2})}),
                "block align 3 does not match 2 channels of 16 bits"},
        BadCase{"no_samples", MakeWav({}), "data chunk holds no samples"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AudioClipWav, EveryTruncationIsRejectedWithoutReadingPastTheEnd) {
    // 68 bytes: a 44-byte header and four 6-byte frames. A cut between frames is refused as well,
    // because the data header still claims 24 bytes.
    const Bytes full = MakeWav({.channels = 2, .bits = 24, .data = Bytes(24, 0x11)});
    LogCapture cap;
    for (std::size_t n = 0; n < full.size(); ++n) {
        // A copy of exactly n bytes, so that a sanitiser sees any read beyond them.
        const Bytes prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(AudioClip::FromWavBytes(prefix, "cut"), nullptr) << n << " bytes";
    }
    // The uncut image loads, so the refusals above come from the cuts and not from the image.
    EXPECT_NE(AudioClip::FromWavBytes(full, "whole"), nullptr);
}

TEST(AudioClipWav, HugeChunkSizeStopsTheWalkInsteadOfWrapping) {
    // An unknown chunk claiming 4 GiB before the fmt chunk: the offset must not overflow.
    Bytes b;
    PutId(b, "RIFF");
    PutU32(b, 100);
    PutId(b, "WAVE");
    PutId(b, "junk");
    // The chunk body starts at byte 20; in 32-bit arithmetic 20 + 0xFFFFFFFF would wrap to 19 and
    // send the walk back into the buffer.
    PutU32(b, 0xFFFFFFFF);
    b.resize(b.size() + 16, 0);
    LogCapture cap;
    EXPECT_EQ(AudioClip::FromWavBytes(b, "huge"), nullptr);
    EXPECT_TRUE(cap.Contains("no fmt chunk"));
}

TEST(AudioClipWav, LengthIsFramesOverRate) {
    const auto clip = AudioClip::FromWavBytes(
        MakeWav({.channels = 2, .rate = 44100, .data = Bytes(22050 * 4, 0)}), "half");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->samples(), 22050u);
    EXPECT_DOUBLE_EQ(clip->length(), 0.5);
}

const std::string kFixtures = std::string(OSTRELLE_TEST_FIXTURES) + "/audio/";

TEST(AudioClipLoadWav, ReadsAFileWrittenByAnotherTool) {
    // Written by Python's wave module: 22050 Hz stereo, frame i = (100 i, -100 i).
    const auto clip = AudioClip::LoadWav(kFixtures + "ramp_pcm16_stereo.wav");
    ASSERT_NE(clip, nullptr);
    // A loaded clip is named after the file, without directory or extension, while the failure
    // messages below give the full path.
    EXPECT_EQ(clip->name(), "ramp_pcm16_stereo");
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->frequency(), 22050);
    ASSERT_EQ(clip->samples(), 100u);
    // Channels are interleaved, so the last frame, 99, sits at indexes 198 and 199.
    EXPECT_FLOAT_EQ(clip->data()[2 * 99], 9900 / 32768.0f);
    EXPECT_FLOAT_EQ(clip->data()[2 * 99 + 1], -9900 / 32768.0f);
}

TEST(AudioClipLoadWav, SkipsOddSizedChunksAndReadsExtensibleFormat) {
    // A LIST chunk of odd size (padded) before an extensible 24-bit mono fmt chunk.
    const auto clip = AudioClip::LoadWav(kFixtures + "list_extensible_pcm24.wav");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->frequency(), 48000);
    ASSERT_EQ(clip->samples(), 3u);
    EXPECT_FLOAT_EQ(clip->data()[0], 0.5f);
    EXPECT_FLOAT_EQ(clip->data()[1], -0.5f);
    EXPECT_FLOAT_EQ(clip->data()[2], 0.25f);
}

TEST(AudioClipLoadWav, BadFilesGiveNullAndNameTheFile) {
    LogCapture cap;
    EXPECT_EQ(AudioClip::LoadWav(kFixtures + "truncated.wav"), nullptr);
    EXPECT_TRUE(cap.Contains("cannot load audio clip '" + kFixtures + "truncated.wav': "));
    EXPECT_EQ(AudioClip::LoadWav(kFixtures + "missing.wav"), nullptr);
    EXPECT_TRUE(cap.Contains("cannot load audio clip '" + kFixtures +
                             "missing.wav': file cannot be opened"));
}

// The refused inputs are three channels, a zero rate, three values that do not divide into stereo
// frames, and no samples. Each logs one line, hence the count of 4.
TEST(AudioClipCreate, RejectsWhatCannotBePlayed) {
    LogCapture cap;
    EXPECT_EQ(AudioClip::Create("c", 3, 44100, {0, 0, 0}), nullptr);
    EXPECT_EQ(AudioClip::Create("r", 1, 0, {0}), nullptr);
    EXPECT_EQ(AudioClip::Create("s", 2, 44100, {0, 0, 0}), nullptr);
    EXPECT_EQ(AudioClip::Create("e", 1, 44100, {}), nullptr);
    EXPECT_EQ(cap.Count("AudioClip::Create(): "), 4);
    const auto clip = AudioClip::Create("ok", 2, 44100, {0.1f, 0.2f, 0.3f, 0.4f});
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->samples(), 2u);
}

}  // namespace
}  // namespace engine

/*
 * Drives a Mixer by hand, with no audio device: voices are started from small in-memory clips,
 * output is pulled by calling Mix, and the returned samples are compared with values worked out on
 * paper. Voices belong to groups whose volume, pitch and pause act on them, and a voice's place
 * moves on when Mix or Advance runs, so the order of these calls decides what each later Mix
 * returns. The last test is the exception: there a second thread does the mixing while the main
 * thread changes voices.
 */
#include "engine/audio/mixer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/core/log.h"

namespace engine {
namespace {

// The default rate equals the one Mix asks for, so a plain Clip is read one sample per output
// frame and the expected values need no resampling. Stereo samples are interleaved, left then
// right.
std::shared_ptr<AudioClip> Clip(std::vector<float> samples, int rate = 48000, int channels = 1) {
    return AudioClip::Create("clip", channels, rate, std::move(samples));
}

std::vector<float> Mix(Mixer& mixer, int frames, int channels = 2, int rate = 48000) {
    // The buffer starts at 123, far outside the output range, so a frame that the mixer leaves
    // unwritten, or adds to instead of overwriting, fails the comparison.
    std::vector<float> out(static_cast<std::size_t>(frames) * channels, 123.0f);
    mixer.Mix(out.data(), frames, channels, rate);
    return out;
}

void ExpectSamples(const std::vector<float>& got, const std::vector<float>& want) {
    // The size check keeps the indexing below in range. ASSERT leaves just this helper, so the
    // calling test carries on after a mismatch.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << i;
}

TEST(Mixer, KnownClipAtHalfVolume) {
    Mixer mixer;
    const auto group = mixer.CreateGroup();
    mixer.SetGroupVolume(group, 0.5f);
    const auto voice = mixer.Start(Clip({0.2f, -0.4f, 0.6f, 1.0f}), group, 1.0f, false);
    ASSERT_NE(voice, 0u);
    // Mono feeds both output channels; after the clip's four frames comes silence.
    ExpectSamples(Mix(mixer, 6), {0.1f, 0.1f, -0.2f, -0.2f, 0.3f, 0.3f, 0.5f, 0.5f, 0, 0, 0, 0});
    // Six frames were asked of a four-frame clip, so the voice ran out within that one Mix and its
    // place was given up without a Stop.
    EXPECT_FALSE(mixer.IsActive(voice));
    EXPECT_EQ(mixer.ActiveVoiceCount(), 0);
}

TEST(Mixer, GainsMultiplyAndTheSumIsClipped) {
    Mixer mixer;
    mixer.SetMasterVolume(0.5f);
    const auto group = mixer.CreateGroup();
    mixer.SetGroupVolume(group, 0.5f);
    mixer.Start(Clip({0.8f, 0.8f}), group, 0.5f, false);  // 0.8 * 0.5 * 0.5 * 0.5 = 0.1
    ExpectSamples(Mix(mixer, 1, 1), {0.1f});

    Mixer loud;
    // Three voices add up to 2.7 and -2.7, which must be limited to 1 and -1. Group 0 is there
    // without CreateGroup.
    for (int i = 0; i < 3; ++i) loud.Start(Clip({0.9f, -0.9f}), 0, 1.0f, false);
    ExpectSamples(Mix(loud, 2, 1), {1.0f, -1.0f});
}

TEST(Mixer, StereoClipMapsToStereoAndDownmixesToMono) {
    Mixer mixer;
    mixer.Start(Clip({0.2f, -0.2f, 0.4f, 0.0f}, 48000, 2), 0, 1.0f, false);
    ExpectSamples(Mix(mixer, 2, 2), {0.2f, -0.2f, 0.4f, 0.0f});
    mixer.Start(Clip({0.2f, -0.2f, 0.4f, 0.0f}, 48000, 2), 0, 1.0f, false);
    // The first voice ended with the previous Mix, so this is the second alone. Mono is the mean
    // of the two channels: (0.2 - 0.2) / 2 = 0 and (0.4 + 0) / 2 = 0.2.
    ExpectSamples(Mix(mixer, 2, 1), {0.0f, 0.2f});
}

TEST(Mixer, ResamplesByLinearInterpolation) {
    // A 24 kHz clip into a 48 kHz output: every other output frame falls halfway.
    Mixer mixer;
    mixer.Start(Clip({0.0f, 1.0f, 0.5f}, 24000), 0, 1.0f, false);
    // The voice moves half a clip frame per output frame. Position 1.5 gives (1 + 0.5) / 2 = 0.75;
    // position 2.5 lies past the last sample and fades towards silence, giving 0.25; position 3 is
    // the end.
    ExpectSamples(Mix(mixer, 7, 1), {0.0f, 0.5f, 1.0f, 0.75f, 0.5f, 0.25f, 0.0f});
    EXPECT_EQ(mixer.ActiveVoiceCount(), 0);
}

TEST(Mixer, PitchScalesSpeed) {
    Mixer mixer;
    const auto group = mixer.CreateGroup();
    mixer.SetGroupPitch(group, 2.0f);
    mixer.Start(Clip({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}), group, 1.0f, false);
    // At double speed the positions are 0, 2, 4 and 6, and 6 is the end of the clip, hence the
    // final zero.
    ExpectSamples(Mix(mixer, 4, 1), {0.1f, 0.3f, 0.5f, 0.0f});

    mixer.SetGroupPitch(group, 0.5f);
    mixer.Start(Clip({0.0f, 0.4f}), group, 1.0f, false);
    ExpectSamples(Mix(mixer, 4, 1), {0.0f, 0.2f, 0.4f, 0.2f});
}

TEST(Mixer, LoopingVoiceWrapsAndInterpolatesIntoTheStart) {
    Mixer mixer;
    const auto voice = mixer.Start(Clip({0.1f, 0.2f, 0.3f}), 0, 1.0f, true);
    ExpectSamples(Mix(mixer, 7, 1), {0.1f, 0.2f, 0.3f, 0.1f, 0.2f, 0.3f, 0.1f});
    // Seven frames through a three-frame loop leave the voice at 7 - 2 * 3 = 1, so Position
    // reports the wrapped place, not the distance played.
    EXPECT_DOUBLE_EQ(*mixer.Position(voice), 1.0);

    Mixer slow;
    const auto group = slow.CreateGroup();
    slow.SetGroupPitch(group, 0.5f);
    slow.Start(Clip({0.0f, 0.4f}), group, 1.0f, true);
    // Position 1.5 lies between the last sample, 0.4, and the first, 0, giving 0.2; the next step
    // wraps to 0.
    ExpectSamples(Mix(slow, 5, 1), {0.0f, 0.2f, 0.4f, 0.2f, 0.0f});
}

TEST(Mixer, AdvanceMovesVoicesAsFarAsMixingTheSameTime) {
    const auto clip = Clip(std::vector<float>(44100, 0.1f), 44100);  // 1 s
    Mixer mixed, advanced;
    for (Mixer* m : {&mixed, &advanced}) {
        const auto g = m->CreateGroup();
        m->SetGroupPitch(g, 1.5f);
        m->Start(clip, g, 1.0f, false);
    }
    // 30 callbacks of 512 frames at 48 kHz = 0.32 s, against one Advance of that time.
    for (int i = 0; i < 30; ++i) Mix(mixed, 512);
    advanced.Advance(30 * 512 / 48000.0);
    // Position counts clip frames at the clip's own rate: 0.32 * 1.5 * 44100 = 21168, well short
    // of the 44100 at which the voice would end.
    const double expected = 0.32 * 1.5 * 44100;
    // The loop does not keep the handles; 1 is the one expected from the first Start of each new
    // mixer.
    EXPECT_NEAR(*mixed.Position(1), expected, 1e-6);
    EXPECT_NEAR(*advanced.Position(1), expected, 1e-6);
}

TEST(Mixer, PausedGroupIsSilentAndHoldsItsPlace) {
    Mixer mixer;
    const auto group = mixer.CreateGroup();
    const auto voice = mixer.Start(Clip({0.1f, 0.2f, 0.3f, 0.4f}), group, 1.0f, false);
    Mix(mixer, 1, 1);
    mixer.SetGroupPaused(group, true);
    ExpectSamples(Mix(mixer, 2, 1), {0.0f, 0.0f});
    // A second would carry the voice far past its four frames, so the place holds only if Advance
    // respects the pause as Mix does.
    mixer.Advance(1.0);
    EXPECT_DOUBLE_EQ(*mixer.Position(voice), 1.0);
    mixer.SetGroupPaused(group, false);
    ExpectSamples(Mix(mixer, 2, 1), {0.2f, 0.3f});
}

TEST(Mixer, StopAndDestroyGroupEndOnlyTheirVoices) {
    Mixer mixer;
    const auto a = mixer.CreateGroup();
    const auto b = mixer.CreateGroup();
    const auto clip = Clip({0.5f, 0.5f, 0.5f});
    const auto a1 = mixer.Start(clip, a, 1.0f, true);
    mixer.Start(clip, a, 1.0f, true);
    mixer.Start(clip, b, 1.0f, true);
    mixer.Stop(a1);
    EXPECT_EQ(mixer.ActiveVoiceCount(a), 1);
    mixer.StopGroup(a);
    EXPECT_EQ(mixer.ActiveVoiceCount(a), 0);
    EXPECT_EQ(mixer.ActiveVoiceCount(b), 1);
    mixer.DestroyGroup(b);
    EXPECT_EQ(mixer.ActiveVoiceCount(), 0);
    LogCapture cap;
    EXPECT_EQ(mixer.Start(clip, b, 1.0f, false), 0u);
    EXPECT_TRUE(cap.Contains("Mixer::Start(): unknown group"));
}

TEST(Mixer, SetPositionClampsAndEndsAtTheEnd) {
    Mixer mixer;
    const auto voice = mixer.Start(Clip({0.1f, 0.2f, 0.3f, 0.4f}), 0, 1.0f, false);
    mixer.SetPosition(voice, 2.0);
    // Positions are clip frames, so 2.0 selects the third sample.
    ExpectSamples(Mix(mixer, 1, 1), {0.3f});
    mixer.SetPosition(voice, -5.0);
    EXPECT_DOUBLE_EQ(*mixer.Position(voice), 0.0);
    mixer.SetPosition(voice, 99.0);
    EXPECT_FALSE(mixer.IsActive(voice));
}

TEST(Mixer, RefusesVoicesBeyondTheLimit) {
    Mixer mixer;
    const auto clip = Clip({0.0f, 0.0f});
    for (int i = 0; i < Mixer::kMaxVoices; ++i) ASSERT_NE(mixer.Start(clip, 0, 1.0f, true), 0u);
    LogCapture cap;
    EXPECT_EQ(mixer.Start(clip, 0, 1.0f, true), 0u);
    EXPECT_TRUE(cap.Contains("voices already playing"));
    // Ended voices free their places.
    mixer.StopGroup(0);
    EXPECT_NE(mixer.Start(clip, 0, 1.0f, true), 0u);
}

TEST(Mixer, BadArgumentsAreLoggedNotFatal) {
    Mixer mixer;
    LogCapture cap;
    EXPECT_EQ(mixer.Start(nullptr, 0, 1.0f, false), 0u);
    mixer.Mix(nullptr, 16, 2, 48000);
    mixer.Advance(-1.0);
    // One message per bad call: the null clip, the null buffer and the negative time.
    EXPECT_EQ(cap.Count("Mixer::"), 3);
}

TEST(Mixer, OutputThreadMixesWhileTheMainThreadChangesVoices) {
    Mixer mixer;
    const auto clip = Clip(std::vector<float>(64, 0.25f));
    const auto group = mixer.CreateGroup();
    LogCapture quiet;  // a slow output thread may let the voice limit refuse a few
    std::atomic<bool> done{false};
    std::thread output([&] {
        std::vector<float> buffer(2 * 32);
        while (!done) {
            mixer.Mix(buffer.data(), 32, 2, 48000);
            // Over four voices of 0.25 would pass 1, so this also checks the limit. A failed
            // ASSERT returns from the lambda, which ends the thread, and the join below still
            // completes.
            for (float s : buffer) ASSERT_LE(s, 1.0f);
        }
    });
    for (int i = 0; i < 3000; ++i) {
        const auto v = mixer.Start(clip, group, 1.0f, i % 3 == 0);
        mixer.SetGroupPitch(group, 0.5f + (i % 4) * 0.5f);
        // The handle may be 0 or belong to a voice that has already ended, so Stop and Position
        // must accept both.
        if (i % 5 == 0) mixer.Stop(v);
        if (i % 50 == 0) mixer.StopGroup(group);
        mixer.Position(v);
    }
    done = true;
    // After the join no other thread touches the mixer, so the final count cannot change under the
    // check.
    output.join();
    mixer.StopGroup(group);
    EXPECT_EQ(mixer.ActiveVoiceCount(), 0);
}

}  // namespace
}  // namespace engine

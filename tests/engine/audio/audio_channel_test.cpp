/*
 * Exercises AudioChannel on a mixer whose time moves when a test moves it, so results don't depend
 * on real time. The fixture's clock and channel share one mixer: a test starts voices through the
 * channel, advances the clock in 1/60 s frames or pulls samples from the mixer, then reads back
 * the channel's state, the number of active voices or a mixed sample. Clips hold one constant
 * value, so a mixed sample equals that value times the gains on the voice, summed over the voices
 * playing.
 */
#include "engine/audio/audio_channel.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/audio_output.h"
#include "engine/core/log.h"

namespace engine {
namespace {

// 1/60 has no exact binary form, so times are compared with a tolerance and clip ends are checked
// on both sides of the boundary: 0.2 s is 12 frames, tested after 11 and 13.
constexpr double kFrame = 1.0 / 60.0;

// The sample count is seconds times rate, cut to a whole number: 0.2 s at 44100 Hz gives 8820
// samples.
std::shared_ptr<AudioClip> Tone(double seconds, float value = 0.25f, int rate = 44100) {
    return AudioClip::Create("tone", 1, rate,
                             std::vector<float>(static_cast<std::size_t>(seconds * rate), value));
}

class AudioChannelTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the mixer must stay above the clock and the
    // channel, which are constructed from it.
    std::shared_ptr<Mixer> mixer = std::make_shared<Mixer>();
    SilentClock clock{mixer};
    AudioChannel channel{mixer};

    void Frames(int n) {
        for (int i = 0; i < n; ++i) clock.Advance(kFrame);
    }
    // Pulls one mono frame at 48 kHz. This also moves playing voices on by 1/48000 s, too little
    // to matter beside a 1/60 s frame.
    float MixOne() {
        float out = 0;
        mixer->Mix(&out, 1, 1, 48000);
        return out;
    }
};

TEST_F(AudioChannelTest, PlayAdvancesTimeWithTheSilentClock) {
    channel.SetClip(Tone(1.0));
    EXPECT_FALSE(channel.isPlaying());
    channel.Play();
    EXPECT_TRUE(channel.isPlaying());
    EXPECT_DOUBLE_EQ(channel.time(), 0.0);
    Frames(15);
    EXPECT_NEAR(channel.time(), 0.25, 1e-9);
    EXPECT_TRUE(channel.isPlaying());
}

TEST_F(AudioChannelTest, ShortClipStopsPlayingAtItsEnd) {
    channel.SetClip(Tone(0.2));
    channel.Play();
    Frames(11);  // 0.183 s
    EXPECT_TRUE(channel.isPlaying());
    Frames(2);  // 0.217 s
    EXPECT_FALSE(channel.isPlaying());
    // A finished clip reports time 0, not its length, and its voice leaves the mixer.
    EXPECT_DOUBLE_EQ(channel.time(), 0.0);
    EXPECT_EQ(mixer->ActiveVoiceCount(), 0);
}

TEST_F(AudioChannelTest, LoopKeepsPlayingAndWrapsTime) {
    channel.SetClip(Tone(0.2));
    channel.SetLoop(true);
    channel.Play();
    Frames(18);  // 0.3 s
    EXPECT_TRUE(channel.isPlaying());
    // 0.3 s of playing less one full pass of 0.2 s leaves 0.1 s into the second pass.
    EXPECT_NEAR(channel.time(), 0.1, 1e-6);
    // Turning the loop off lets the current pass finish.
    channel.SetLoop(false);
    Frames(5);  // 0.383 s: time 0.183
    EXPECT_TRUE(channel.isPlaying());
    // 25 frames in all, 0.417 s, which is past the end of the second pass at 0.4 s.
    Frames(2);
    EXPECT_FALSE(channel.isPlaying());
}

TEST_F(AudioChannelTest, DoublePitchEndsInHalfTheTime) {
    channel.SetClip(Tone(0.2));
    channel.SetPitch(2.0f);
    channel.Play();
    Frames(5);  // 0.083 s, 0.167 s of clip
    EXPECT_TRUE(channel.isPlaying());
    EXPECT_NEAR(channel.time(), 10 * kFrame, 1e-6);  // time counts in seconds of the clip
    Frames(2);                                       // 0.117 s
    EXPECT_FALSE(channel.isPlaying());
}

TEST_F(AudioChannelTest, TimeAdvancesTheSameWithARealOutputPullingFrames) {
    // A device thread mixes 48 kHz buffers; the clip is at 44.1 kHz.
    channel.SetClip(Tone(1.0));
    channel.Play();
    std::vector<float> buffer(2 * 480);
    // Ten buffers of 480 frames at 48 kHz are 4800 frames, or 0.1 s. The buffer holds two floats
    // per frame because the mix is stereo.
    for (int i = 0; i < 10; ++i) mixer->Mix(buffer.data(), 480, 2, 48000);
    EXPECT_NEAR(channel.time(), 0.1, 1e-9);
    // Time moved by the clock adds to time moved by mixing, since both advance the same voice.
    clock.Advance(0.1);
    EXPECT_NEAR(channel.time(), 0.2, 1e-9);
}

TEST_F(AudioChannelTest, OneShotsOverlapAndLeaveTheClipAlone) {
    const auto music = Tone(1.0, 0.1f, 48000);
    const auto blip = Tone(0.1, 0.25f, 48000);
    channel.SetClip(music);
    channel.PlayOneShot(blip);
    channel.PlayOneShot(blip, 0.5f);
    EXPECT_EQ(channel.clip(), music);
    EXPECT_FALSE(channel.isPlaying());  // isPlaying is about the main voice
    EXPECT_EQ(mixer->ActiveVoiceCount(), 2);
    // The second shot was started at half volume, so the sum is 0.25 + 0.25 * 0.5 = 0.375.
    EXPECT_NEAR(MixOne(), 0.25f + 0.125f, 1e-6);

    channel.Play();
    EXPECT_NEAR(MixOne(), 0.1f + 0.25f + 0.125f, 1e-6);
    // Restarting the main voice does not cut the one-shots.
    channel.Play();
    // Two one-shots and one main voice: the second Play() replaced the first main voice instead of
    // adding to it.
    EXPECT_EQ(mixer->ActiveVoiceCount(), 3);
    Frames(7);  // the one-shots end after 0.1 s; the main voice goes on
    EXPECT_EQ(mixer->ActiveVoiceCount(), 1);
    EXPECT_TRUE(channel.isPlaying());
}

TEST_F(AudioChannelTest, VolumeAndPitchApplyToOneShotsToo) {
    channel.SetVolume(0.5f);
    channel.PlayOneShot(Tone(0.1, 1.0f, 48000), 0.5f);
    // Clip value, channel volume and shot volume multiply: 1.0 * 0.5 * 0.5 = 0.25.
    EXPECT_NEAR(MixOne(), 0.25f, 1e-6);
    channel.SetVolume(1.0f);
    // The new channel volume reaches a one-shot that is already playing, while the shot's own 0.5
    // stays in force.
    EXPECT_NEAR(MixOne(), 0.5f, 1e-6);
    channel.SetPitch(2.0f);
    Frames(3);  // 0.05 s at double speed ends a 0.1 s one-shot
    EXPECT_EQ(mixer->ActiveVoiceCount(), 0);
}

TEST_F(AudioChannelTest, StopEndsTheMainVoiceAndItsOneShots) {
    // A second channel on the same mixer shows that Stop() ends the voices of its own channel and
    // not the whole mixer's.
    AudioChannel other(mixer);
    other.PlayOneShot(Tone(1.0));
    channel.SetClip(Tone(1.0));
    channel.Play();
    channel.PlayOneShot(Tone(1.0));
    Frames(6);
    channel.Stop();
    EXPECT_FALSE(channel.isPlaying());
    EXPECT_DOUBLE_EQ(channel.time(), 0.0);
    EXPECT_EQ(mixer->ActiveVoiceCount(), 1);  // the other channel's one-shot plays on
    channel.Play();
    EXPECT_DOUBLE_EQ(channel.time(), 0.0);
    EXPECT_TRUE(channel.isPlaying());
}

TEST_F(AudioChannelTest, PlayRestartsFromTheStart) {
    channel.SetClip(Tone(1.0));
    channel.Play();
    Frames(30);
    channel.Play();
    EXPECT_DOUBLE_EQ(channel.time(), 0.0);
    EXPECT_EQ(mixer->ActiveVoiceCount(), 1);
}

TEST_F(AudioChannelTest, SettingTimeMovesPlaybackAndClampsToTheClip) {
    channel.SetClip(Tone(1.0));
    channel.SetTime(0.5);  // stopped: nothing to move
    EXPECT_DOUBLE_EQ(channel.time(), 0.0);
    channel.Play();
    channel.SetTime(0.75);
    EXPECT_NEAR(channel.time(), 0.75, 1e-9);
    Frames(6);
    EXPECT_NEAR(channel.time(), 0.85, 1e-9);
    LogCapture cap;
    // A negative time is clamped to 0 and logged, and playback continues from there.
    channel.SetTime(-1.0);
    EXPECT_TRUE(cap.Contains("AudioChannel::SetTime(): "));
    EXPECT_DOUBLE_EQ(channel.time(), 0.0);
    channel.SetTime(5.0);  // the end of a non-looping clip ends it
    EXPECT_FALSE(channel.isPlaying());
}

TEST_F(AudioChannelTest, PauseHoldsTimeUntilUnPause) {
    channel.SetClip(Tone(1.0));
    channel.Play();
    Frames(6);
    channel.Pause();
    EXPECT_FALSE(channel.isPlaying());
    EXPECT_TRUE(channel.isPaused());
    Frames(30);
    // The 30 paused frames add nothing: time is still the 0.1 s of the six frames before the
    // pause.
    EXPECT_NEAR(channel.time(), 0.1, 1e-9);
    EXPECT_EQ(MixOne(), 0.0f);
    channel.UnPause();
    EXPECT_TRUE(channel.isPlaying());
    Frames(6);
    EXPECT_NEAR(channel.time(), 0.2, 1e-9);
}

TEST_F(AudioChannelTest, ChangingTheClipStopsTheMainVoice) {
    channel.SetClip(Tone(1.0));
    channel.Play();
    channel.SetClip(Tone(0.5));
    // The new clip replaces the old one but does not start until Play() is called.
    EXPECT_FALSE(channel.isPlaying());
    EXPECT_EQ(mixer->ActiveVoiceCount(), 0);
}

TEST_F(AudioChannelTest, DestroyingTheChannelStopsItsSounds) {
    {
        AudioChannel temporary(mixer);
        temporary.SetClip(Tone(1.0));
        // A looping voice never ends by itself, so a count of zero after the scope must come from
        // the destructor.
        temporary.SetLoop(true);
        temporary.Play();
        temporary.PlayOneShot(Tone(1.0));
        EXPECT_EQ(mixer->ActiveVoiceCount(), 2);
    }
    EXPECT_EQ(mixer->ActiveVoiceCount(), 0);
}

TEST_F(AudioChannelTest, CopyTakesTheSettingsNotThePlayback) {
    channel.SetClip(Tone(1.0));
    channel.SetVolume(0.5f);
    channel.SetPitch(1.5f);
    channel.SetLoop(true);
    channel.Play();
    AudioChannel copy(channel);
    EXPECT_EQ(copy.clip(), channel.clip());
    EXPECT_EQ(copy.volume(), 0.5f);
    EXPECT_EQ(copy.pitch(), 1.5f);
    EXPECT_TRUE(copy.loop());
    EXPECT_FALSE(copy.isPlaying());
    copy.Stop();  // its own group: the original plays on
    EXPECT_TRUE(channel.isPlaying());
}

TEST_F(AudioChannelTest, SettingsAreClampedAndMisuseIsLogged) {
    channel.SetVolume(2.0f);
    EXPECT_EQ(channel.volume(), 1.0f);
    channel.SetPitch(-1.0f);
    // Pitch is held within 0 to 3, and a volume above 1 becomes 1.
    EXPECT_EQ(channel.pitch(), 0.0f);
    channel.SetPitch(10.0f);
    EXPECT_EQ(channel.pitch(), 3.0f);

    LogCapture cap;
    channel.Play();
    EXPECT_TRUE(cap.Contains("AudioChannel::Play(): no clip"));
    channel.PlayOneShot(nullptr);
    EXPECT_TRUE(cap.Contains("AudioChannel::PlayOneShot(): no clip"));
    // A channel without a mixer keeps its clip, so attaching one later is enough for Play() to
    // work without setting the clip again.
    AudioChannel unattached;
    unattached.SetClip(Tone(0.1));
    unattached.Play();
    EXPECT_TRUE(cap.Contains("AudioChannel::Play(): no mixer"));
    EXPECT_FALSE(unattached.isPlaying());
    unattached.SetMixer(mixer);
    unattached.Play();
    EXPECT_TRUE(unattached.isPlaying());
}

}  // namespace
}  // namespace engine

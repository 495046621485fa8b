/*
 * Checks that sound is heard only while a listener is enabled on an active object, and that one
 * volume scales the whole mix. Each test starts with a speaker already playing a constant 0.5
 * clip, changes the listeners or the volume, steps the host so that the mixer picks the change up,
 * then reads one sample back. The volume is process-wide state, so the fixture puts it back
 * afterwards.
 */
#include "engine/audio/audio_listener.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/audio_types.h"
#include "engine/core/log.h"
#include "tests/support/test_host.h"

namespace engine {
namespace {

// A source playing a long constant clip; the mix then reads back the gains applied to it.
class AudioListenerTest : public ::testing::Test {
protected:
    AudioListenerTest() {
        RegisterAudioTypes();
        source = host.MakeObject("Speaker")->AddComponent<AudioSource>();
        source->clip = AudioClip::Create("tone", 1, 48000, std::vector<float>(48000, 0.5f));
        source->Play();
    }
    // The volume survives a restart of the system, so without the reset a test that leaves 0.2
    // would scale the mixes of the next one.
    ~AudioListenerTest() override {
        AudioSystem::Stop();
        AudioSystem::SetMasterVolume(1.0f);
    }

    float MixOne() {
        float out = 0;
        AudioSystem::mixer()->Mix(&out, 1, 1, 48000);
        return out;
    }

    testing_support::TestHost host;
    AudioSource* source = nullptr;
};

TEST_F(AudioListenerTest, NothingIsHeardWithoutAnEnabledListenerButPlaybackGoesOn) {
    host.Step();
    EXPECT_EQ(MixOne(), 0.0f);
    host.Step(5);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.1f, 1e-3);

    // current() follows the new listener at once, but the mix is read only after a step.
    auto* listener = host.MakeObject("Ears")->AddComponent<AudioListener>();
    EXPECT_EQ(AudioListener::current(), listener);
    host.Step();
    EXPECT_NEAR(MixOne(), 0.5f, 1e-6);

    listener->SetEnabled(false);
    EXPECT_EQ(AudioListener::current(), nullptr);
    host.Step();
    EXPECT_EQ(MixOne(), 0.0f);
}

TEST_F(AudioListenerTest, TheSceneControllerCanHandOverBetweenListeners) {
    auto* home = host.MakeObject("HomeCamera")->AddComponent<AudioListener>();
    SceneObject* cameraObject = host.MakeObject("CaptureCamera");
    auto* capture = cameraObject->AddComponent<AudioListener>();
    // Switched off before the check, so that two enabled listeners never compete here.
    capture->SetEnabled(false);
    EXPECT_EQ(AudioListener::current(), home);

    home->SetEnabled(false);
    capture->SetEnabled(true);
    EXPECT_EQ(AudioListener::current(), capture);
    host.Step();
    EXPECT_NEAR(MixOne(), 0.5f, 1e-6);

    cameraObject->SetActive(false);
    EXPECT_EQ(AudioListener::current(), nullptr) << "a listener on an inactive object is off";
}

TEST_F(AudioListenerTest, VolumeScalesTheWholeMixAndOutlivesARestart) {
    host.MakeObject("Ears")->AddComponent<AudioListener>();
    AudioListener::SetVolume(0.5f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.5f);
    host.Step();
    EXPECT_NEAR(MixOne(), 0.25f, 1e-6);

    AudioListener::SetVolume(2.0f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f) << "clamped";

    // Stop() ends the voice, hence the second Play(); the volume set before the restart still
    // applies: 0.5 * 0.2 = 0.1.
    AudioListener::SetVolume(0.2f);
    AudioSystem::Stop();
    AudioSystem::Start(false);
    source->Play();
    host.Step();
    EXPECT_NEAR(MixOne(), 0.1f, 1e-6);
}

TEST_F(AudioListenerTest, ANonNumberVolumeIsRefused) {
    AudioListener::SetVolume(0.4f);
    LogCapture cap;
    // NaN compares false with everything, so a plain clamp would let it through; the old 0.4 has
    // to stay.
    AudioListener::SetVolume(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(cap.Contains("AudioSystem::SetMasterVolume(): volume is not a number"));
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.4f);
}

}  // namespace
}  // namespace engine

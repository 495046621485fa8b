/*
 * Checks how a source drives its voices in the shared mixer: playing, pausing, seeking, looping,
 * one-shots, switching off, and what happens when the audio system stops or is absent. Most tests
 * set the source's fields, step the host by sixtieths of a second on the silent clock, then read
 * the playback time, the voice count or one mixed sample. The last ones load clips through
 * Resources and build a source from JSON. Mixer and master volume are process-wide, so the fixture
 * resets both after each test.
 */
#include "engine/audio/audio_source.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/audio_types.h"
#include "engine/core/log.h"
#include "engine/core/object_loader.h"
#include "engine/core/resources.h"
#include "tests/support/test_host.h"

namespace engine {
namespace {

// The sample count is seconds * rate, cut to a whole number: 0.2 s at 48000 gives 9600 samples.
// Each call makes a new clip, so two equal tones are still different clips.
std::shared_ptr<AudioClip> Tone(double seconds, float value = 0.5f, int rate = 48000) {
    return AudioClip::Create("tone", 1, rate,
                             std::vector<float>(static_cast<std::size_t>(seconds * rate), value));
}

// One sample of the running mix at the tone's rate (mono), so a constant clip reads back
// as its value times the gains.
float MixOne() {
    float out = 0;
    AudioSystem::mixer()->Mix(&out, 1, 1, 48000);
    return out;
}

// The listener is there because the mix is silent without an enabled one, and the gain checks
// would then read 0. The destructor's body runs before the host is destroyed, so the system stops
// while the sources still exist.
class AudioSourceTest : public ::testing::Test {
protected:
    AudioSourceTest() {
        RegisterAudioTypes();
        host.MakeObject("Listener")->AddComponent<AudioListener>();
        object = host.MakeObject("Speaker");
        source = object->AddComponent<AudioSource>();
    }
    ~AudioSourceTest() override {
        AudioSystem::Stop();
        AudioSystem::SetMasterVolume(1.0f);
    }

    testing_support::TestHost host;
    SceneObject* object = nullptr;
    AudioSource* source = nullptr;
};

// The fixture makes no Start() call of its own, so the system has to be running once the fixture
// is built.
TEST_F(AudioSourceTest, RunsOnTheSilentClockWhenNoDeviceIsAllowed) {
    EXPECT_TRUE(AudioSystem::isRunning());
    EXPECT_EQ(AudioSystem::outputKind(), "silent");
}

TEST_F(AudioSourceTest, PlayAdvancesTimeWithTheFramesAndAShortClipStopsAtItsEnd) {
    // 12 frames would land right on the clip's end at 0.2 s, where rounding could decide the
    // result; the 13th is clearly past it. A finished clip reports time 0, not its length.
    source->clip = Tone(0.2);
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0.0f);
    host.Step(6);  // 0.1 s
    EXPECT_NEAR(source->time(), 0.1f, 1e-4);
    EXPECT_TRUE(source->isPlaying());
    host.Step(7);  // 0.217 s
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0.0f);
}

TEST_F(AudioSourceTest, FieldsChangedWhilePlayingReachTheMixNextFrame) {
    source->clip = Tone(1.0, 0.5f);
    source->Play();
    EXPECT_NEAR(MixOne(), 0.5f, 1e-6);

    source->volume = 0.5f;
    host.Step();
    EXPECT_NEAR(MixOne(), 0.25f, 1e-6);

    source->mute = true;
    host.Step();
    EXPECT_EQ(MixOne(), 0.0f);
    EXPECT_TRUE(source->isPlaying()) << "muting silences without stopping";
    EXPECT_FLOAT_EQ(source->volume, 0.5f);

    source->mute = false;
    source->pitch = 2.0f;
    host.Step();
    // Taken one frame after the pitch was set, so the whole measured stretch runs at double speed:
    // 6 frames * 1/60 s * 2 = 0.2 s.
    const float before = source->time();
    host.Step(6);
    EXPECT_NEAR(source->time() - before, 0.2f, 1e-3) << "double speed over 0.1 s";
}

TEST_F(AudioSourceTest, LoopSetAfterPlayKeepsTheClipGoing) {
    source->clip = Tone(0.1);
    source->Play();
    // Set after Play(), so the flag has to reach a voice that is already running. 30 frames are
    // 0.5 s, five passes of the 0.1 s clip.
    source->loop = true;
    host.Step(30);
    EXPECT_TRUE(source->isPlaying());
    source->loop = false;
    // 7 frames are 0.117 s, longer than one pass, so the clip ends wherever in the loop it was.
    host.Step(7);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, PlayAppliesTheFieldsAtOnce) {
    source->clip = Tone(1.0, 0.5f);
    source->volume = 0.2f;
    source->Play();
    // Read with no step after Play(): 0.5 * 0.2 = 0.1 must hold from the first sample, not from
    // the next frame.
    EXPECT_NEAR(MixOne(), 0.1f, 1e-6);
}

TEST_F(AudioSourceTest, ChangingTheClipStopsTheOldOne) {
    source->clip = Tone(1.0);
    source->Play();
    // Same length and samples as the old clip, so it is the change of clip object that counts. The
    // new clip does not start by itself.
    source->clip = Tone(1.0);
    host.Step();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, SwitchingOffStopsPlayback) {
    struct Case {
        const char* name;
        std::function<void()> off;
    };
    // The lambdas capture this and read source and object when called, so they act on the speaker
    // the loop has just made, not on the fixture's first one.
    const std::vector<Case> cases = {
        {"component disabled", [this] { source->SetEnabled(false); }},
        {"object deactivated", [this] { object->SetActive(false); }},
        {"parent deactivated",
         [this] {
             SceneObject* parent = host.MakeObject("Parent");
             object->SetParent(parent);
             parent->SetActive(false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new speaker for each case, since the one before was left switched off.
        object = host.MakeObject(std::string("Speaker ") + c.name);
        source = object->AddComponent<AudioSource>();
        source->clip = Tone(1.0);
        source->Play();
        source->PlayOneShot(Tone(1.0));
        ASSERT_TRUE(source->isPlaying());
        c.off();
        EXPECT_FALSE(source->isPlaying());
        // The count covers the whole mixer, so 0 also shows that no earlier case left a voice
        // behind. No frame has passed, so the 1 s clips cannot have ended by themselves.
        EXPECT_EQ(AudioSystem::mixer()->ActiveVoiceCount(), 0) << "one-shots stop too";
    }
}

TEST_F(AudioSourceTest, PlayWhileSwitchedOffDoesNothingAndLogsNothing) {
    source->clip = Tone(1.0);
    source->SetEnabled(false);
    LogCapture cap;
    source->Play();
    source->PlayOneShot(Tone(1.0));
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(AudioSystem::mixer()->ActiveVoiceCount(), 0);

    // The other way to be off: the component is enabled again, but its object is inactive. The log
    // capture spans both.
    source->SetEnabled(true);
    object->SetActive(false);
    source->Play();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(cap.lines().empty());
}

TEST_F(AudioSourceTest, PlayOneShotLeavesTheClipAndTheMainVoiceAlone) {
    const auto music = Tone(1.0);
    const auto blip = Tone(0.05);
    source->clip = music;
    source->PlayOneShot(blip, 0.5f);
    EXPECT_EQ(source->clip, music);
    EXPECT_FALSE(source->isPlaying()) << "a one-shot is not the source's clip playing";
    EXPECT_EQ(AudioSystem::mixer()->ActiveVoiceCount(), 1);
    // The 0.05 s blip lasts 3 frames; the fourth takes it past its end and its voice is freed.
    host.Step(4);  // 0.067 s
    EXPECT_EQ(AudioSystem::mixer()->ActiveVoiceCount(), 0);

    source->Play();
    source->PlayOneShot(blip);
    EXPECT_EQ(source->clip, music);
    EXPECT_TRUE(source->isPlaying());
    // One voice for the clip and one for the one-shot, both from the same source.
    EXPECT_EQ(AudioSystem::mixer()->ActiveVoiceCount(), 2);
}

TEST_F(AudioSourceTest, PauseHoldsTimeAndUnPauseResumes) {
    source->clip = Tone(1.0);
    source->Play();
    host.Step(6);
    source->Pause();
    EXPECT_FALSE(source->isPlaying());
    // Half a second passes while paused, yet time stays at 0.1; the 6 frames after UnPause() then
    // bring it to 0.2.
    host.Step(30);
    EXPECT_NEAR(source->time(), 0.1f, 1e-4);
    source->UnPause();
    EXPECT_TRUE(source->isPlaying());
    host.Step(6);
    EXPECT_NEAR(source->time(), 0.2f, 1e-4);
}

TEST_F(AudioSourceTest, SetTimeMovesThePlayingClip) {
    source->clip = Tone(1.0);
    source->SetTime(0.5f);  // stopped: ignored
    EXPECT_FLOAT_EQ(source->time(), 0.0f);
    source->Play();
    source->SetTime(0.5f);
    EXPECT_NEAR(source->time(), 0.5f, 1e-6);
    host.Step(31);  // 0.517 s more: past the end
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, PlayOnAwakePlaysEachTimeTheObjectComesOn) {
    SceneObject* other = host.MakeObject("Jingle");
    // Made inactive before the source is added, so that the clip and the flag are set by the time
    // the object first comes on.
    other->SetActive(false);
    auto* jingle = other->AddComponent<AudioSource>();
    jingle->clip = Tone(1.0);
    jingle->playOnAwake = true;
    EXPECT_FALSE(jingle->isPlaying());
    other->SetActive(true);
    EXPECT_TRUE(jingle->isPlaying());
    // Off stops the clip and on plays it again, so the flag is not used up by the first
    // activation.
    other->SetActive(false);
    other->SetActive(true);
    EXPECT_TRUE(jingle->isPlaying());
    EXPECT_FALSE(source->isPlaying()) << "without the flag nothing plays by itself";
}

TEST_F(AudioSourceTest, PlayWithoutAClipWarnsWithTheObjectName) {
    LogCapture cap;
    source->Play();
    EXPECT_TRUE(cap.Contains("AudioSource::Play(): no clip on 'Speaker'"));
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, StoppingTheSystemEndsPlaybackAndARestartPlaysAgain) {
    source->clip = Tone(1.0);
    source->Play();
    AudioSystem::Stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0.0f);
    // A frame with no system running: the source has to get through it without a mixer.
    host.Step();

    AudioSystem::Start(false);
    // A restart does not bring the old playback back; it takes a new Play(), which counts from 0.
    EXPECT_FALSE(source->isPlaying());
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    host.Step(6);
    EXPECT_NEAR(source->time(), 0.1f, 1e-4);
}

TEST_F(AudioSourceTest, SecondStartIsRefused) {
    const Mixer* first = AudioSystem::mixer().get();
    LogCapture cap;
    AudioSystem::Start(false);
    EXPECT_TRUE(cap.Contains("AudioSystem::Start(): already started"));
    // The mixer must be the same one, because playing sources have their voices in it.
    EXPECT_EQ(AudioSystem::mixer().get(), first);
}

// Without a system the calls do nothing and log nothing, and time stays 0 even after SetTime(0.5).
// The fields are kept as set.
TEST(AudioSourceWithoutSystem, KeepsItsSettingsAndReportsNotPlaying) {
    testing_support::TestHost host;
    AudioSystem::Stop();  // the run's audio is gone, as on a device without sound
    ASSERT_FALSE(AudioSystem::isRunning());
    auto* source = host.MakeObject("Speaker")->AddComponent<AudioSource>();
    source->clip = Tone(1.0);
    source->volume = 0.3f;
    source->loop = true;
    LogCapture cap;
    source->Play();
    source->PlayOneShot(Tone(0.1));
    source->SetTime(0.5f);
    host.Step(3);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0.0f);
    EXPECT_FLOAT_EQ(source->volume, 0.3f);
    EXPECT_TRUE(source->loop);
    EXPECT_TRUE(cap.lines().empty());
}

TEST(AudioClipLoader, LoadsTheUiSoundsByResourcePath) {
    testing_support::TestHost host;
    RegisterAudioTypes();
    auto clip = Resources::Load<AudioClip>("sounds/select");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name(), "select");
    EXPECT_GT(clip->length(), 0.0);
    // Compares pointers: the second load must return the same clip, not an equal copy.
    EXPECT_EQ(Resources::Load<AudioClip>("sounds/select"), clip) << "cached";

    std::string error;
    EXPECT_EQ(Resources::Load<AudioClip>("sounds/missing", &error), nullptr);
    EXPECT_NE(error.find("sounds/missing"), std::string::npos) << error;
}

TEST(AudioClipLoader, ABrokenFileIsAnErrorNamingIt) {
    testing_support::TestHostOptions options;
    // The fixtures folder replaces the normal assets, so "audio/truncated" is looked up there. The
    // request has no extension, but the error must name the real file, truncated.wav.
    options.assets = OSTRELLE_TEST_FIXTURES;
    testing_support::TestHost host(options);
    RegisterAudioTypes();
    LogCapture cap;
    std::string error;
    EXPECT_EQ(Resources::Load<AudioClip>("audio/truncated", &error), nullptr);
    EXPECT_NE(error.find("truncated.wav"), std::string::npos) << error;
}

TEST(AudioSourceData, ReadsItsFieldsAndClipFromADataFile) {
    testing_support::TestHost host;
    RegisterAudioTypes();
    // Each value differs from what a new source plays with (full volume, normal pitch, flags off),
    // so a field the loader skipped would fail its check.
    const Json data = Json::parse(R"({
        "name": "Sound",
        "components": [{"type": "AudioSource", "clip": {"asset": "sounds/decide"}, "volume": 0.25,
                        "pitch": 1.5, "loop": true, "playOnAwake": true, "mute": true}]
    })");
    std::vector<std::unique_ptr<SceneObject>> out;
    // An empty result means success. The built objects are owned by out, so the source pointer
    // taken from it below is valid only while out lives.
    const auto error = ObjectLoader::Build(data, "inline.json", "", out);
    ASSERT_FALSE(error) << *error;
    ASSERT_EQ(out.size(), 1u);
    auto* s = out[0]->GetComponent<AudioSource>();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->clip, nullptr);
    EXPECT_EQ(s->clip->name(), "decide");
    EXPECT_FLOAT_EQ(s->volume, 0.25f);
    EXPECT_FLOAT_EQ(s->pitch, 1.5f);
    EXPECT_TRUE(s->loop);
    EXPECT_TRUE(s->playOnAwake);
    EXPECT_TRUE(s->mute);
    // Play and Stop must also be found by name in the type registry, apart from the C++ methods.
    const TypeInfo* info = TypeRegistry::Get().Find("AudioSource");
    ASSERT_NE(info, nullptr);
    EXPECT_NE(info->FindMethod("Play"), nullptr);
    EXPECT_NE(info->FindMethod("Stop"), nullptr);
}

}  // namespace
}  // namespace engine

/*
 * Checks how SEControl plays its sounds: on its AudioSource, as one-shots that overlap in the
 * mixer, looping, or after a delay. The fixture builds the object by hand with six generated
 * tones, so no shipped sounds are needed. Ordinary plays are read from the source, one-shots from
 * the mixer's voice count. Play sets the volume to 0 and the next update raises it, so volume
 * checks need a step, while whether a sound started can be checked at once.
 */
#include "app/audio/se_control.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/core/global_script.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/platform/application.h"
#include "tests/support/test_host.h"

namespace {

using Ids = SEControl::SeType;

// A constant mono signal at 48000 samples a second: 0.2 s gives 9600 samples, which last 12 frames
// of the host. The delay tests below depend on that length.
std::shared_ptr<engine::AudioClip> Tone(double seconds) {
    return engine::AudioClip::Create(
        "tone", 1, 48000, std::vector<float>(static_cast<size_t>(seconds * 48000), 0.25f));
}

class SEControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Application::SetSystemLanguageOverride(engine::SystemLanguage::English);
        host = std::make_unique<testing_support::TestHost>();
        host->MakeObject("Listener")->AddComponent<engine::AudioListener>();
        global = GlobalScript::Instance();
        global->LocalSaveData.SEVolume = 1.0f;
        object = host->MakeObject("SE Control");
        source = object->AddComponent<engine::AudioSource>();
        se = object->AddComponent<SEControl>();
        // Each id gets a clip object of its own, so comparing pointers shows which one was chosen
        // even though all the tones sound the same.
        for (auto* clip : {&se->selectAudioClip, &se->decideAudioClip, &se->discardAudioClip,
                           &se->returnAudioClip, &se->PageUpAudioClip, &se->PageDownAudioClip})
            *clip = Tone(0.2);
    }
    void TearDown() override {
        host.reset();
        engine::AudioSystem::Stop();
        engine::Application::SetSystemLanguageOverride(std::nullopt);
    }
    // One-shots leave the source's clip alone, so they are counted here. The count covers the
    // whole mixer; a second sounding source in a test would be included.
    int Voices() const { return engine::AudioSystem::mixer()->ActiveVoiceCount(); }

    std::unique_ptr<testing_support::TestHost> host;
    GlobalScript* global = nullptr;
    engine::SceneObject* object = nullptr;
    engine::AudioSource* source = nullptr;
    SEControl* se = nullptr;
};

struct VolumeCase {
    // expected is base * effect * user, for example 0.8 * 0.5 * 0.5 = 0.2.
    float base, effect, user, expected;
};

class SEVolumes : public SEControlTest, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(SEVolumes, PlayStartsSilentAndTheNextUpdateRaisesTheVolume) {
    const VolumeCase& c = GetParam();
    se->baseVolume = c.base;
    se->effectVolume = c.effect;
    global->LocalSaveData.SEVolume = c.user;
    // Set beforehand so that the check below proves Play clears it, and does not just find a
    // default.
    source->loop = true;
    se->Play(Ids::Select);
    EXPECT_EQ(source->clip, se->selectAudioClip);
    EXPECT_FALSE(source->loop);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->volume, 0.0f);
    host->Step();
    EXPECT_FLOAT_EQ(source->volume, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Factors, SEVolumes,
                         ::testing::Values(VolumeCase{1, 1, 1, 1}, VolumeCase{1, 1, 0.5f, 0.5f},
                                           VolumeCase{0.8f, 0.5f, 0.5f, 0.2f},
                                           VolumeCase{0.5f, 1, 0.25f, 0.125f}));

TEST_F(SEControlTest, OneShotsOverlapAndLeaveTheSourcesClipAlone) {
    se->Play(Ids::Decide, true);
    se->Play(Ids::Decide, true);
    EXPECT_EQ(Voices(), 2);
    EXPECT_EQ(source->clip, nullptr);
    EXPECT_EQ(source->volume, 0.0f);
}

TEST_F(SEControlTest, LoopingPlayRunsUntilStop) {
    se->Play(Ids::Return, false, true);
    EXPECT_TRUE(source->loop);
    // Half a second; a tone that did not loop would have ended after 12 frames.
    host->Step(30);  // past the clip's 0.2 s
    EXPECT_TRUE(source->isPlaying());
    se->Stop();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(SEControlTest, DelayedPlayWaitsAndKeepsTheSourcesLoopSetting) {
    source->loop = false;
    // Loop is asked for here, but the delayed form does not apply it: the source keeps the false
    // set above.
    se->Play(Ids::PageUp, false, true, 0.5f);
    host->Step(20);  // 0.33 s
    EXPECT_FALSE(source->isPlaying());
    // The sound is due at 0.5 s and would end at about 0.7 s, so the check at 0.58 s falls while
    // it plays. A shorter tone or more steps would miss it.
    host->Step(15);  // 0.58 s
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->clip, se->PageUpAudioClip);
    EXPECT_FALSE(source->loop);
}

TEST_F(SEControlTest, DelayedOneShotAndZeroDelay) {
    se->Play(Ids::PageDown, true, false, 0.25f);
    EXPECT_EQ(Voices(), 0);
    // 18 frames are 0.3 s, past the delay of 0.25 s. The tone lasts until about 0.45 s, so it
    // still counts when the second one joins it.
    host->Step(18);
    EXPECT_EQ(Voices(), 1);
    se->Play(Ids::Select, true, false, 0.0f);  // exactly 0 plays at once
    EXPECT_EQ(Voices(), 2);
}

TEST_F(SEControlTest, IdsWithoutAClipPlayNothing) {
    for (int id : {4, 5, 8, -1}) {
        se->Play(id);
        se->Play(id, true);
        se->Play(id, true, false, 0.1f);
        EXPECT_FALSE(source->isPlaying()) << id;
        EXPECT_EQ(source->clip, nullptr) << id;
    }
    // Lets the plays delayed by 0.1 s fall due. One that wrongly started would still be sounding
    // at 0.2 s and be counted.
    host->Step(12);
    EXPECT_EQ(Voices(), 0);
}

TEST_F(SEControlTest, ClipLookupCoversBaseAndAppIds) {
    EXPECT_EQ(se->GetAudioClipOfSeType(Ids::Select), se->selectAudioClip);
    EXPECT_EQ(se->GetAudioClipOfSeType(Ids::Decide), se->decideAudioClip);
    EXPECT_EQ(se->GetAudioClipOfSeType(Ids::Discard), se->discardAudioClip);
    EXPECT_EQ(se->GetAudioClipOfSeType(Ids::Return), se->returnAudioClip);
    EXPECT_EQ(se->GetAudioClipOfSeType(Ids::PageUp), se->PageUpAudioClip);
    EXPECT_EQ(se->GetAudioClipOfSeType(Ids::PageDown), se->PageDownAudioClip);
    // Naming the class bypasses the override: the base lookup has no clip for PageUp, which the
    // derived class adds.
    Vorlent::SEBaseControl& base = *se;
    EXPECT_EQ(base.Vorlent::SEBaseControl::GetAudioClipOfSeType(Ids::PageUp), nullptr);
}

TEST_F(SEControlTest, DisableSilencesEveryFormForGood) {
    se->Play(Ids::Select, true, false, 0.3f);  // pending when switched off
    se->Disable();
    EXPECT_FALSE(se->enabled());
    EXPECT_FALSE(source->enabled());
    EXPECT_FALSE(object->activeSelf());
    source->volume = 0.3f;
    // These four calls cover the plain, one-shot, looping and delayed forms, all made after
    // Disable.
    se->Play(Ids::Select);
    se->Play(Ids::Decide, true);
    se->Play(Ids::Discard, false, true);
    se->Play(Ids::Return, true, false, 0.1f);
    host->Step(30);
    EXPECT_EQ(Voices(), 0);
    EXPECT_EQ(source->volume, 0.3f);  // no update ran to change it
}

TEST_F(SEControlTest, ZeroUserVolumeSwitchesSoundsOff) {
    global->LocalSaveData.SEVolume = 0.0f;
    se->Play(Ids::Select);
    se->Play(Ids::Decide, true);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(Voices(), 0);
}

TEST_F(SEControlTest, DisabledSourcePlaysNothing) {
    // Only the source is switched off; the controller stays enabled and has to notice that itself.
    source->SetEnabled(false);
    se->Play(Ids::Select);
    se->Play(Ids::Decide, true);
    EXPECT_EQ(Voices(), 0);
    EXPECT_EQ(source->clip, nullptr);
}

}  // namespace

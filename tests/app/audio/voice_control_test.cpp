/*
 * Checks the queue, the cut rule and the fade of VoiceControl, which works with two audio sources,
 * one current and one in the back. An update takes at most one entry from the queue, and only if
 * the voice on the back source allows a cut; the entry taken then sets the rule for the next.
 * Since no public call fills the queue, the tests put it and the private flags in place through
 * VoiceControlTestAccess, start clips on the sources themselves, and step the host. RandomFormat
 * and the shipped clips are tested without the fixture.
 */
#include "app/audio/voice_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/core/global_script.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_system.h"
#include "engine/core/instantiate.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/platform/application.h"
#include "tests/support/test_host.h"

namespace Vorlent {

// Nothing in the application fills the queue; tests reach it here.
struct VoiceControlTestAccess {
    // The defaults describe an entry that may be cut at any time, so it does not hold back the one
    // behind it. Values are given by position: name, a second text left empty, cut flag, fraction.
    static void Enqueue(VoiceControl& v, const std::string& name, bool cutFlag = true,
                        float cutUniformTime = 0.0f) {
        v.RegistQueue.push_back({name, "", cutFlag, cutUniformTime});
    }
    static std::size_t QueueSize(const VoiceControl& v) { return v.RegistQueue.size(); }
    // Replaces the current entry without touching the queue or either source; a test that wants it
    // to sound must start a clip itself.
    static void SetCurrent(VoiceControl& v, const std::string& name, bool cutFlag,
                           float cutUniformTime) {
        v.CurrentRegist = {name, "", cutFlag, cutUniformTime};
    }
    static std::string CurrentName(const VoiceControl& v) { return v.CurrentRegist.Name; }
    static bool CurrentCutFlag(const VoiceControl& v) { return v.CurrentRegist.CutFlag; }
    static float CurrentCutUniformTime(const VoiceControl& v) {
        return v.CurrentRegist.CutUniformTime;
    }
    static void SetRegisting(VoiceControl& v, bool value) { v.IsRegisting = value; }
    static void SetSwitch(VoiceControl& v, bool value) { v.switchFlag = value; }
};

}  // namespace Vorlent

namespace {

using Access = Vorlent::VoiceControlTestAccess;

// A clip of exactly one second, so a playback position reads as the fraction played.
std::shared_ptr<engine::AudioClip> OneSecond() {
    return engine::AudioClip::Create("one second", 1, 48000, std::vector<float>(48000, 0.25f));
}

// The controller made from the shipped template, enabled, as it would run if switched on.
class VoiceControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Application::SetSystemLanguageOverride(engine::SystemLanguage::English);
        host = std::make_unique<testing_support::TestHost>();
        host->MakeObject("Listener")->AddComponent<engine::AudioListener>();
        global = GlobalScript::Instance();
        global->LocalSaveData.VoiceVolume = 1.0f;
        engine::SceneObject* prototype = engine::Resources::LoadTemplate("Voice Control");
        ASSERT_NE(prototype, nullptr);
        object = engine::Instantiate(prototype);
        voice = object->GetComponentInChildren<Vorlent::VoiceControl>(true);
        ASSERT_NE(voice, nullptr);
        // Checked before Get() is used, and a must differ from b, since the tests set up one
        // source and expect the other to stay as it was.
        ASSERT_TRUE(voice->audioA);
        ASSERT_TRUE(voice->audioB);
        a = voice->audioA.Get();
        b = voice->audioB.Get();
        ASSERT_NE(a, b);
    }
    // The host goes first, and voice, a and b must not be used after it. The audio system and the
    // language override are shared by all tests in the process, so they are reset too.
    void TearDown() override {
        host.reset();
        engine::AudioSystem::Stop();
        engine::Application::SetSystemLanguageOverride(std::nullopt);
    }
    // Plays a one-second clip on `source` from `fraction` of it.
    static void PlayFrom(engine::AudioSource* source, float fraction) {
        source->clip = OneSecond();
        source->Play();
        source->SetTime(fraction);
    }

    std::unique_ptr<testing_support::TestHost> host;
    GlobalScript* global = nullptr;
    engine::SceneObject* object = nullptr;
    Vorlent::VoiceControl* voice = nullptr;
    engine::AudioSource* a = nullptr;
    engine::AudioSource* b = nullptr;
};

TEST_F(VoiceControlTest, TheTemplateGivesTwoDifferentSourcesUnderTheController) {
    EXPECT_NE(voice->audioA.Get(), voice->audioB.Get());
    for (engine::AudioSource* source : {a, b}) {
        // Climbs the parents until it meets the controller's object. A source outside that tree
        // ends at null, which fails the comparison.
        const engine::SceneObject* owner = source->sceneObject();
        while (owner && owner != object) owner = owner->parent();
        EXPECT_EQ(owner, object) << "a source of the controller's own tree";
        EXPECT_FALSE(source->playOnAwake);
        EXPECT_EQ(source->pitch, 1.0f);
    }
    EXPECT_EQ(object->GetComponentsInChildren<engine::AudioSource>(true).size(), 2u);
}

// Who may leave the queue: `taken` is both IsCutable() with nothing queued and whether the
// next update takes the first entry.
struct CutCase {
    const char* name;
    float backAt;     // fraction played on the back source; < 0: it is not playing
    float currentAt;  // the same for the current source
    // When this is true the voice may be cut at any point and cutUniformTime does not matter; when
    // false, the back source must have reached that fraction of its clip.
    bool cutFlag;
    float cutUniformTime;
    // Blocks every cut, even when nothing plays and cutFlag is true.
    bool registing;
    bool taken;
};
void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.name;
}

class VoiceCuts : public VoiceControlTest, public ::testing::WithParamInterface<CutCase> {};

// IsCutable() answers true only while the queue is empty, yet the update takes an entry although
// it answers false at that moment. So it tells whether a new voice could come in now, not whether
// a waiting one will leave.
TEST_P(VoiceCuts, AnEntryLeavesTheQueueOnlyWhenTheSoundingVoiceAllowsACut) {
    const CutCase& c = GetParam();
    if (c.backAt >= 0) PlayFrom(b, c.backAt);
    if (c.currentAt >= 0) PlayFrom(a, c.currentAt);
    Access::SetCurrent(*voice, "sounding", c.cutFlag, c.cutUniformTime);
    Access::SetRegisting(*voice, c.registing);
    EXPECT_EQ(voice->IsCutable(), c.taken);

    // Two entries, so that a queue size of 1 after a single step also proves that the second one
    // had to wait.
    Access::Enqueue(*voice, "first");
    Access::Enqueue(*voice, "second");
    EXPECT_FALSE(voice->IsCutable()) << "entries are waiting";
    host->Step();
    EXPECT_EQ(Access::CurrentName(*voice), c.taken ? "first" : "sounding");
    EXPECT_EQ(Access::QueueSize(*voice), c.taken ? 1u : 2u);
}

// With 0.5 needed, 0.3 on the back source holds the queue and 0.7 frees it. The same 0.3 on the
// current source holds nothing, as the back source is silent then.
INSTANTIATE_TEST_SUITE_P(
    Rule, VoiceCuts,
    ::testing::Values(CutCase{"NothingPlays", -1, -1, false, 0.9f, false, true},
                      CutCase{"CutAllowedAnyTime", 0.3f, -1, true, 0.9f, false, true},
                      CutCase{"NotFarEnough", 0.3f, -1, false, 0.5f, false, false},
                      CutCase{"FarEnough", 0.7f, -1, false, 0.5f, false, true},
                      CutCase{"ZeroFractionNeeded", 0.1f, -1, false, 0.0f, false, true},
                      CutCase{"OnlyTheBackSourceCounts", -1, 0.3f, false, 0.5f, false, true},
                      CutCase{"Registering", -1, -1, true, 0.0f, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Nothing plays here, so each entry may go at once and the limit of one per update is all that
// spaces them out.
TEST_F(VoiceControlTest, OneEntryLeavesTheQueueEachFrameInOrder) {
    for (const char* name : {"first", "second", "third"}) Access::Enqueue(*voice, name);
    for (const char* expected : {"first", "second", "third"}) {
        host->Step();
        EXPECT_EQ(Access::CurrentName(*voice), expected);
    }
    EXPECT_EQ(Access::QueueSize(*voice), 0u);
    host->Step();
    EXPECT_EQ(Access::CurrentName(*voice), "third") << "an empty queue changes nothing";
}

TEST_F(VoiceControlTest, TheEntryTakenDecidesTheNextCut) {
    PlayFrom(b, 0.2f);
    Access::Enqueue(*voice, "holds until half", false, 0.5f);
    Access::Enqueue(*voice, "next");
    // The first entry leaves at once, as the initial state allows a cut. Its own rule then applies
    // to the clip already on the back source, since taking an entry starts no clip.
    host->Step();
    EXPECT_EQ(Access::CurrentName(*voice), "holds until half");
    host->Step(6);  // about 0.3 of the clip
    EXPECT_EQ(Access::CurrentName(*voice), "holds until half");
    EXPECT_FALSE(voice->IsCutable());
    // The clip is at about 0.32 by now and needs some 11 more frames to reach 0.5; 30 is only the
    // limit for giving up.
    EXPECT_TRUE(host->RunUntil([&] { return Access::CurrentName(*voice) == "next"; }, 30));
    EXPECT_GE(b->time(), 0.5f);
}

TEST_F(VoiceControlTest, ClearRegistResetsTheSoundingVoiceAndLeavesTheQueue) {
    PlayFrom(b, 0.1f);
    // Without the reset this would hold the queue until 0.9 of the clip; at 0.1 the waiting entry
    // could not leave in the next frame.
    Access::SetCurrent(*voice, "long", false, 0.9f);
    Access::Enqueue(*voice, "waiting");
    voice->ClearRegist();
    EXPECT_EQ(Access::CurrentName(*voice), "");
    EXPECT_TRUE(Access::CurrentCutFlag(*voice));
    EXPECT_EQ(Access::CurrentCutUniformTime(*voice), 0.0f);
    EXPECT_EQ(Access::QueueSize(*voice), 1u);
    host->Step();
    EXPECT_EQ(Access::CurrentName(*voice), "waiting") << "the cleared voice allows any cut";
}

struct CrossCase {
    const char* name;
    bool switchFlag;
    // The volume of the back source is the product of these three, for example 0.5 * 0.8 * 0.5 =
    // 0.2 in AllFactors.
    float base, effect, user;
};
void PrintTo(const CrossCase& c, std::ostream* os) {
    *os << c.name;
}

class VoiceCrossFade : public VoiceControlTest, public ::testing::WithParamInterface<CrossCase> {};

TEST_P(VoiceCrossFade, TheCurrentSourceFadesOutInAFifthOfASecondWhileItsPitchRises) {
    const CrossCase& c = GetParam();
    voice->baseVolume = c.base;
    voice->effectVolume = c.effect;
    global->LocalSaveData.VoiceVolume = c.user;
    Access::SetSwitch(*voice, c.switchFlag);
    // The flag swaps the roles: without it a is the current source and b the back one. The cut
    // tests leave it alone and therefore use b as the back source.
    engine::AudioSource* current = c.switchFlag ? b : a;
    engine::AudioSource* back = c.switchFlag ? a : b;
    const float v = c.base * c.effect * c.user;
    // With switchFlag set the fade position starts at its low end: the current source is
    // silent from the first frame.
    const auto currentVolume = [&](int frame) {
        // The fade takes 12 frames, 0.2 s. With v = 0.2, frame 3 is at 0.2 * 0.75 = 0.15 and frame
        // 12 at 0.
        return c.switchFlag ? 0.0f : v * std::max(0.0f, 1.0f - frame / 12.0f);
    };
    // Runs past frame 12, where both ramps end, to show that volume and pitch stay at their
    // limits. At frame 6 the pitch is 1.1.
    for (int frame = 1; frame <= 20; ++frame) {
        host->Step();
        SCOPED_TRACE("frame " + std::to_string(frame));
        EXPECT_NEAR(current->volume, currentVolume(frame), 1e-4f);
        EXPECT_FLOAT_EQ(back->volume, v);
        EXPECT_NEAR(current->pitch, std::min(1.2f, 1.0f + frame / 60.0f), 1e-4f);
        EXPECT_EQ(back->pitch, 1.0f);
    }
    EXPECT_EQ(current->pitch, 1.2f);
    EXPECT_EQ(current->volume, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Directions, VoiceCrossFade,
                         ::testing::Values(CrossCase{"InitialState", false, 1, 1, 1},
                                           CrossCase{"AllFactors", false, 0.5f, 0.8f, 0.5f},
                                           CrossCase{"Switched", true, 1, 1, 0.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VoiceControlTest, PitchOfTheCurrentSourceStaysBetweenOneAndOnePointTwo) {
    struct Case {
        float before, after;
    };
    // The step of 1/60 is added before the limits apply: 0.5 becomes about 0.517 and is raised to
    // exactly 1, not to 1 + 1/60, and 1.19 becomes about 1.207 and is lowered to 1.2.
    for (const Case& c :
         {Case{0.5f, 1.0f}, Case{1.0f, 1.0f + 1 / 60.0f}, Case{1.19f, 1.2f}, Case{2.5f, 1.2f}}) {
        SCOPED_TRACE(c.before);
        a->pitch = c.before;
        b->pitch = 0.7f;
        host->Step();
        EXPECT_NEAR(a->pitch, c.after, 1e-5f);
        EXPECT_EQ(b->pitch, 0.7f) << "the back source's pitch is left alone";
    }
}

TEST_F(VoiceControlTest, IsPlayingCountsEitherSourceAndOptionallyARegistration) {
    struct Case {
        bool registing, aPlays, bPlays, playing, playingWithoutCheck;
    };
    for (const Case& c :
         {Case{false, false, false, false, false}, Case{true, false, false, true, false},
          Case{false, true, false, true, true}, Case{false, false, true, true, true}}) {
        SCOPED_TRACE(std::to_string(c.registing) + std::to_string(c.aPlays) +
                     std::to_string(c.bPlays));
        // The cases share one controller, so the clips of the previous case are stopped first; the
        // registration flag is set anew in every case.
        voice->Stop();
        if (c.aPlays) PlayFrom(a, 0);
        if (c.bPlays) PlayFrom(b, 0);
        Access::SetRegisting(*voice, c.registing);
        EXPECT_EQ(voice->IsPlaying(), c.playing);
        // The same as the call without an argument: by default a registration under way counts as
        // playing.
        EXPECT_EQ(voice->IsPlaying(true), c.playing);
        EXPECT_EQ(voice->IsPlaying(false), c.playingWithoutCheck);
    }
}

TEST_F(VoiceControlTest, TheInitialStateIsCutableAndSilent) {
    EXPECT_TRUE(voice->IsCutable());
    EXPECT_FALSE(voice->IsPlaying());
    EXPECT_EQ(voice->CurrentLength(), 0.0f);
}

// Play takes between two and five arguments, and none of these forms queues an entry or touches a
// source. A caller cannot use it to start a voice; IsCutable() stays true as well.
TEST_F(VoiceControlTest, PlayAcceptsEveryFormAndChangesNothing) {
    voice->Play("voice/hello", 1);
    voice->Play("voice/hello", 1, true, false);
    voice->Play("voice/hello", 1, false, true, true);
    EXPECT_EQ(Access::QueueSize(*voice), 0u);
    EXPECT_EQ(Access::CurrentName(*voice), "");
    for (engine::AudioSource* source : {a, b}) {
        EXPECT_EQ(source->clip, nullptr);
        EXPECT_FALSE(source->isPlaying());
        EXPECT_EQ(source->volume, 1.0f);
        EXPECT_EQ(source->pitch, 1.0f);
    }
    EXPECT_TRUE(voice->IsCutable());
}

TEST_F(VoiceControlTest, StopAndDisable) {
    PlayFrom(a, 0);
    PlayFrom(b, 0);
    voice->Stop();
    EXPECT_FALSE(a->isPlaying());
    EXPECT_FALSE(b->isPlaying());

    // Moves the volume and pitch of the current source off their starting values, to about 0.75
    // and 1.05. Any update after Disable would move them further and show up below.
    host->Step(3);
    const float volumeA = a->volume;
    const float pitchA = a->pitch;
    voice->Disable();
    EXPECT_FALSE(voice->enabled());
    EXPECT_FALSE(a->enabled());
    EXPECT_FALSE(b->enabled());
    EXPECT_FALSE(object->activeSelf());
    // With both sources stopped an update would take this entry at once, so its staying in the
    // queue is one more sign that none ran.
    Access::Enqueue(*voice, "after");
    host->Step(5);
    EXPECT_EQ(a->volume, volumeA) << "no update runs";
    EXPECT_EQ(a->pitch, pitchA);
    EXPECT_EQ(Access::QueueSize(*voice), 1u);
}

TEST(VoiceRandomFormat, InsertsAWholeNumberFromOneToTheMaximum) {
    // A fixed seed makes the draws the same in every run, so the check for all three values cannot
    // fail by chance. Comparing the whole set also rules out 0 and 4.
    engine::Random::InitState(7);
    std::set<std::string> seen;
    for (int i = 0; i < 300; ++i) seen.insert(Vorlent::VoiceControl::RandomFormat("v{0}", 3));
    EXPECT_EQ(seen, (std::set<std::string>{"v1", "v2", "v3"}));

    // With a maximum of 1 only one number is possible, which leaves the format as the thing under
    // test: D2 pads 1 to 01.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Vorlent::VoiceControl::RandomFormat("voice/hello_{0:D2}", 1), "voice/hello_01");

    // The edge of the range: a maximum plus one would not fit an int. Reading the text as long
    // long lets a number outside int reach the checks below.
    const std::string widest = Vorlent::VoiceControl::RandomFormat("{0}", INT_MAX);
    const long long drawn = std::stoll(widest);
    EXPECT_GE(drawn, 1);
    EXPECT_LE(drawn, INT_MAX);
}

// Both bad values still give usable text with 1 in it, and each call logs its own line, hence the
// count of 2, taken before the malformed format is tried.
TEST(VoiceRandomFormat, AMaximumBelowOneIsAMistakeThatInsertsOne) {
    engine::LogCapture log;
    EXPECT_EQ(Vorlent::VoiceControl::RandomFormat("n={0}", 0), "n=1");
    EXPECT_EQ(Vorlent::VoiceControl::RandomFormat("n={0}", -4), "n=1");
    EXPECT_EQ(log.Count("Vorlent::VoiceControl::RandomFormat(): maxNumber"), 2);
    // A malformed format comes back as it is, with the formatter's own line.
    EXPECT_EQ(Vorlent::VoiceControl::RandomFormat("{1}", 2), "{1}");
}

TEST(VoiceClips, TheShippedClipsAreShortMonoSpeech) {
    // There is no fixture here, so the test makes its own host before it loads anything.
    testing_support::TestHost host;
    for (const char* path : {"voice/hello", "voice/nice_shot", "voice/see_you"}) {
        SCOPED_TRACE(path);
        auto clip = engine::Resources::Load<engine::AudioClip>(path);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->channels(), 1);
        EXPECT_GT(clip->length(), 0.2);
        EXPECT_LT(clip->length(), 2.0);
        // The largest sample regardless of sign; a silent or very faint recording would have the
        // right length and channel count but fail here.
        float peak = 0;
        for (float s : clip->data()) peak = std::max(peak, std::abs(s));
        EXPECT_GT(peak, 0.3f) << "not silence";
    }
}

}  // namespace

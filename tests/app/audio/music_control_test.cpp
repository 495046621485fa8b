/*
 * Steps a MusicControl through changes of piece and compares its AudioSource with the expected
 * ramp. A test calls Play with an id, a fade-out and a fade-in time, steps the host, and reads the
 * source's volume, clip and playing state after each step; Stop and Disable are checked with no
 * step in between. The user's music volume is shared through GlobalScript, so the fixture sets it
 * to 1 before each test. ExpectChange holds the timing of an undisturbed change, and the later
 * tests take the interrupted, silenced and failing ones.
 */
#include "app/audio/music_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/core/global_script.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/instantiate.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/platform/application.h"
#include "tests/support/test_host.h"

namespace {

using Ids = MusicControl::MusicType;

// Other is a clip that is neither of the two held by the fixture. No test expects it, so a stray
// clip fails the comparison and cannot pass for silence.
enum class Piece { None, Home, Title, Other };

// One frame as a listener would see it: the source's volume, piece and whether it plays.
struct Frame {
    float volume;
    Piece piece;
    bool playing;
};

// The controller made from the shipped template, as the application makes it.
class MusicControlTest : public ::testing::Test {
protected:
    // A failed ASSERT in here keeps the test body from running, so the bodies use music, source
    // and the clips without checking them again. TearDown still runs then, and copes with clips
    // that were never loaded.
    void SetUp() override {
        engine::Application::SetSystemLanguageOverride(engine::SystemLanguage::English);
        host = std::make_unique<testing_support::TestHost>();
        host->MakeObject("Listener")->AddComponent<engine::AudioListener>();
        global = GlobalScript::Instance();
        global->LocalSaveData.BGMVolume = 1.0f;
        engine::SceneObject* prototype = engine::Resources::LoadTemplate("Music Control");
        ASSERT_NE(prototype, nullptr);
        object = engine::Instantiate(prototype);
        music = object->GetComponent<MusicControl>();
        source = object->GetComponent<engine::AudioSource>();
        ASSERT_NE(music, nullptr);
        ASSERT_NE(source, nullptr);
        // Held here, so every load of the same path yields these very clips.
        home = engine::Resources::Load<engine::AudioClip>(music->homeAudioName);
        title = engine::Resources::Load<engine::AudioClip>(music->titleAudioName);
        ASSERT_NE(home, nullptr);
        ASSERT_NE(title, nullptr);
    }
    // The language override and the audio system outlive the fixture, so both are put back here;
    // otherwise the next test would start with this one's settings. The raw pointers own nothing
    // and must not be used once the host is gone.
    void TearDown() override {
        home.reset();
        title.reset();
        host.reset();
        engine::AudioSystem::Stop();
        engine::Application::SetSystemLanguageOverride(std::nullopt);
    }

    // Clips are compared by pointer and not by content, which works only while home and title keep
    // the loaded clips alive.
    Piece PieceOnSource() const {
        if (!source->clip) return Piece::None;
        if (source->clip == home) return Piece::Home;
        if (source->clip == title) return Piece::Title;
        return Piece::Other;
    }
    Frame Now() const { return {source->volume, PieceOnSource(), source->isPlaying()}; }
    // The state is read after each step, so trace[0] is already one frame past the call under
    // test. That is why ExpectChange computes with n + 1.
    std::vector<Frame> Run(int frames) {
        std::vector<Frame> trace;
        for (int i = 0; i < frames; ++i) {
            host->Step();
            trace.push_back(Now());
        }
        return trace;
    }
    // Starts `id` at full level, as if it had been playing for a while.
    void Steady(int id) {
        // Zero fade times bring the piece in at full level at once; three frames leave room for
        // the switch. The assertion ends only this helper, not the calling test.
        music->Play(id, 0, 0);
        host->Step(3);
        ASSERT_FLOAT_EQ(source->volume, 1.0f);
    }

    std::unique_ptr<testing_support::TestHost> host;
    GlobalScript* global = nullptr;
    engine::SceneObject* object = nullptr;
    MusicControl* music = nullptr;
    engine::AudioSource* source = nullptr;
    std::shared_ptr<engine::AudioClip> home;
    std::shared_ptr<engine::AudioClip> title;
};

constexpr float kFrame = 1.0f / 60.0f;
// Elapsed time adds up 1/60 s steps in single precision, so a fade of n frames may take one
// more; levels stay within this of the exact ramp.
constexpr float kLevelTolerance = 1e-4f;

// Checks a change of pieces frame by frame: the fade-out of `from`, one switch frame that
// starts `to`, the fade-in, and the steady level after it.
void ExpectChange(const std::vector<Frame>& trace, float fadeOut, float fadeIn, Piece from,
                  Piece to) {
    // The first frame with the new piece splits the trace: everything before it is fade-out,
    // everything after it fade-in or steady. Without such a frame the iterator must not be
    // dereferenced, hence the ASSERT.
    const auto switchAt =
        std::find_if(trace.begin(), trace.end(), [&](const Frame& f) { return f.piece == to; });
    ASSERT_NE(switchAt, trace.end()) << "the new piece never came";
    const int outFrames = static_cast<int>(switchAt - trace.begin());
    // Rounded, because a fade time divided by a single-precision frame rarely gives a whole
    // number: 0.5 s gives 30, so 30 or 31 frames of fade-out pass.
    const int nominalOut = static_cast<int>(std::lround(fadeOut / kFrame));
    EXPECT_GE(outFrames, nominalOut);
    EXPECT_LE(outFrames, nominalOut + 1);
    for (int n = 0; n < outFrames; ++n) {
        SCOPED_TRACE("fade-out frame " + std::to_string(n + 1));
        EXPECT_EQ(trace[n].piece, from);
        EXPECT_EQ(trace[n].playing, from != Piece::None);
        // With a fade-out of 0.5 s the first frame expects 1 - 1/30, about 0.967. The lower limit
        // of 0 covers the one extra frame, where the exact ramp would already be negative.
        EXPECT_NEAR(trace[n].volume, std::max(0.0f, 1.0f - (n + 1) * kFrame / fadeOut),
                    kLevelTolerance);
    }

    EXPECT_TRUE(switchAt->playing);
    // A fade-in starts from silence on the switch frame itself; without one the new piece is at
    // full level in that same frame.
    EXPECT_EQ(switchAt->volume, fadeIn > 0 ? 0.0f : 1.0f) << "the switch frame";

    const int nominalIn = static_cast<int>(std::lround(fadeIn / kFrame));
    int k = 0;
    for (auto it = switchAt + 1; it != trace.end(); ++it) {
        ++k;
        SCOPED_TRACE("frame " + std::to_string(k) + " after the switch");
        EXPECT_EQ(it->piece, to);
        EXPECT_TRUE(it->playing);
        // With a fade-in of 0 the first frame after the switch still takes the other branch: k *
        // kFrame / 0 is infinite in floating point, and the minimum makes it 1. From the second
        // frame on, exactly 1 is required.
        if (k > nominalIn + 1)
            EXPECT_EQ(it->volume, 1.0f) << "steady";
        else
            EXPECT_NEAR(it->volume, std::min(1.0f, k * kFrame / fadeIn), kLevelTolerance);
    }
    // Run adds 20 frames to both fades. One goes to the switch and at most one to a late fade-out,
    // so at least nominalIn + 18 remain, unless the fade itself was wrong.
    EXPECT_GT(k, nominalIn + 10) << "the trace should reach the steady state";
}

struct ChangeCase {
    const char* name;
    // Any negative value skips Steady, so the change starts from a source without a clip.
    int playingBefore;  // -1: nothing
    int target;
    float fadeOut;
    float fadeIn;
};
void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

class MusicChanges : public MusicControlTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(MusicChanges, FadeOutSwitchFrameFadeInThenSteady) {
    const ChangeCase& c = GetParam();
    Piece from = Piece::None;
    if (c.playingBefore >= 0) {
        Steady(c.playingBefore);
        from = PieceOnSource();
    }
    music->Play(c.target, c.fadeOut, c.fadeIn);
    // Every target but Home counts as Title here, so the table may use only these two ids.
    const Piece to = c.target == Ids::Home ? Piece::Home : Piece::Title;
    ExpectChange(Run(static_cast<int>((c.fadeOut + c.fadeIn) * 60) + 20), c.fadeOut, c.fadeIn, from,
                 to);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, MusicChanges,
    ::testing::Values(ChangeCase{"OneAndOneOverSilence", -1, Ids::Home, 1, 1},
                      ChangeCase{"ImmediateAtFullLevel", -1, Ids::Home, 0, 0},
                      ChangeCase{"HalfSecondOutOfTitleThenOneIn", Ids::Title, Ids::Home, 0.5f, 1},
                      ChangeCase{"OutOnlyThenFullLevel", Ids::Home, Ids::Title, 1, 0},
                      ChangeCase{"SwitchAtOnceThenTwoSecondsIn", Ids::Home, Ids::Title, 0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MusicControlTest, CutFadeOutSwitchesNextFrameAndTheFadeInStartsNearHalf) {
    Steady(Ids::Title);
    music->Play(Ids::Home, 2, 2);
    host->Step(60);
    EXPECT_NEAR(source->volume, 0.5f, 0.01f) << "one second into two";
    EXPECT_EQ(PieceOnSource(), Piece::Title);
    music->CutFadeOut();
    host->Step();
    EXPECT_EQ(PieceOnSource(), Piece::Home) << "the switch comes in the next frame";
    EXPECT_EQ(source->volume, 0.0f);
    host->Step();
    // The elapsed second carries over into the fade-in.
    EXPECT_NEAR(source->volume, 0.5f + kFrame / 2, 1e-3f);
    host->Step(58);
    EXPECT_LT(source->volume, 1.0f);
    host->Step(3);
    EXPECT_EQ(source->volume, 1.0f);
}

TEST_F(MusicControlTest, StopWithASwitchPendingLeavesTheSourceSilent) {
    Steady(Ids::Title);
    music->Play(Ids::Home, 1, 1);
    host->Step(30);
    music->Stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->clip, nullptr);
    // The fade-out runs on over silence; its switch finds no clip and stops the source.
    for (const Frame& f : Run(150)) {
        EXPECT_EQ(f.piece, Piece::None);
        EXPECT_FALSE(f.playing);
    }
    EXPECT_EQ(source->volume, 1.0f) << "the fade-in ran to its end";
}

TEST_F(MusicControlTest, ThePieceAlreadyOnTheSourceRestartsTheFadeUnderWay) {
    music->Play(Ids::Home, 0, 1);
    host->Step(31);  // the switch frame and half the fade-in
    EXPECT_NEAR(source->volume, 0.5f, 0.01f);
    const float position = source->time();
    // The next frame tells the two fade times apart: the kept 1 s gives a level of 1/60, while 5 s
    // would give 1/300, well outside the tolerance.
    music->Play(Ids::Home, 5, 5);  // fade times are kept: no change of piece
    host->Step();
    EXPECT_NEAR(source->volume, kFrame, kLevelTolerance) << "the fade-in starts over";
    EXPECT_GT(source->time(), position) << "the piece plays on, not from the start";
    EXPECT_EQ(PieceOnSource(), Piece::Home);
    host->Step(61);
    EXPECT_EQ(source->volume, 1.0f);
}

// The level jumps up here: the fade-in has reached 0.5, but the fade-out does not start from
// there, so the next frame is at 1 - 1/60, about 0.983.
TEST_F(MusicControlTest, AnotherPieceDuringAFadeInFadesOutFromFullLevel) {
    music->Play(Ids::Home, 0, 1);
    host->Step(31);
    music->Play(Ids::Title, 1, 1);
    host->Step();
    EXPECT_NEAR(source->volume, 1.0f - kFrame, kLevelTolerance);
    EXPECT_EQ(PieceOnSource(), Piece::Home);
}

struct VolumeCase {
    // steady is the product of the other three, for example 0.5 * 0.8 * 0.5 = 0.2; halfway through
    // the fade-in the test expects half of that, 0.1.
    float base, effect, user, steady;
};

class MusicVolumes : public MusicControlTest, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(MusicVolumes, EveryFactorScalesTheFadeLevel) {
    const VolumeCase& c = GetParam();
    music->baseVolume = c.base;
    music->effectVolume = c.effect;
    global->LocalSaveData.BGMVolume = c.user;
    music->Play(Ids::Home, 0, 1);
    host->Step(31);  // the switch and 30 frames of fade-in: level 1/2
    EXPECT_NEAR(source->volume, 0.5f * c.steady, 1e-3f);
    host->Step(40);
    EXPECT_FLOAT_EQ(source->volume, c.steady);
}

INSTANTIATE_TEST_SUITE_P(Factors, MusicVolumes,
                         ::testing::Values(VolumeCase{1, 1, 0.5f, 0.5f}, VolumeCase{1, 1, 1, 1},
                                           VolumeCase{0.5f, 0.8f, 0.5f, 0.2f}));

TEST_F(MusicControlTest, NothingChangesWhileMusicIsOffOrTheSourceIsDisabled) {
    struct Case {
        const char* name;
        float bgmVolume;
        bool sourceEnabled;
    };
    // One source serves all cases in turn. That works because no case may give it a clip; if one
    // did, the cases after it would fail as well.
    for (const Case& c :
         {Case{"zero music volume", 0.0f, true}, Case{"negative music volume", -0.5f, true},
          Case{"disabled source", 1.0f, false}}) {
        SCOPED_TRACE(c.name);
        global->LocalSaveData.BGMVolume = c.bgmVolume;
        source->SetEnabled(c.sourceEnabled);
        music->Play(Ids::Home, 0, 0);
        host->Step(3);
        EXPECT_EQ(source->clip, nullptr);
        EXPECT_FALSE(source->isPlaying());
    }
}

TEST_F(MusicControlTest, DisableSwitchesOffForGood) {
    Steady(Ids::Home);
    music->Disable();
    EXPECT_FALSE(music->enabled());
    EXPECT_FALSE(source->enabled());
    EXPECT_FALSE(object->activeSelf());
    EXPECT_FALSE(source->isPlaying());
    // A marker value: an update would write its own level over it. The clip check below also shows
    // that Disable, unlike Stop, leaves the clip on the source.
    source->volume = 0.3f;
    music->Play(Ids::Title, 0, 0);
    host->Step(5);
    EXPECT_EQ(PieceOnSource(), Piece::Home) << "no switch";
    EXPECT_EQ(source->volume, 0.3f) << "no update ran";
}

TEST_F(MusicControlTest, APieceWithoutAClipEndsTheMusicAfterTheFadeOut) {
    struct Case {
        const char* name;
        int id;
        const char* homePath;
        const char* logged;  // null: nothing
    };
    for (const Case& c :
         {Case{"unknown id", 5, "music/home", nullptr},
          Case{"missing resource", Ids::Home, "music/missing",
               "Vorlent::MusicBaseControl::GetAudioClipOfSeType(): no audio clip at "
               "'music/missing'"}}) {
        SCOPED_TRACE(c.name);
        music->homeAudioName = c.homePath;
        Steady(Ids::Title);
        // Capturing starts after Steady, so only the change under test is counted. A count of 1
        // over 33 frames means the missing clip is reported once, not on every frame.
        engine::LogCapture log;
        music->Play(c.id, 0.5f, 0.5f);
        host->Step(30);
        EXPECT_TRUE(source->isPlaying()) << "the old piece fades out first";
        host->Step(3);
        EXPECT_FALSE(source->isPlaying());
        EXPECT_EQ(source->clip, nullptr);
        if (c.logged)
            EXPECT_EQ(log.Count(c.logged), 1);
        else
            EXPECT_TRUE(log.lines().empty());
    }
}

TEST_F(MusicControlTest, TheShippedPiecesAreShortDistinctLoops) {
    EXPECT_TRUE(source->loop);
    EXPECT_EQ(object->GetComponents<engine::AudioSource>().size(), 1u);
    for (const auto& clip : {home, title}) {
        EXPECT_GE(clip->length(), 2.0);
        EXPECT_LE(clip->length(), 8.0);
    }
    EXPECT_NE(home, title);
    EXPECT_EQ(music->GetAudioClipOfSeType(Ids::Home), home);
    EXPECT_EQ(music->GetAudioClipOfSeType(Ids::Title), title);
    EXPECT_EQ(music->GetAudioClipOfSeType(2), nullptr);
    // The qualified call runs the base class's own lookup even through an object that overrides
    // it: the base has no clip for Title, which the derived class adds.
    Vorlent::MusicBaseControl& base = *music;
    EXPECT_EQ(base.Vorlent::MusicBaseControl::GetAudioClipOfSeType(Ids::Title), nullptr);
}

}  // namespace

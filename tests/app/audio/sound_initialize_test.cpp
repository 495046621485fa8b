// The application object's sound controllers: made from the shipped templates, switched off
// at once, and kept across the home screen's later starts instead of made again.
#include <gtest/gtest.h>

#include <string>

#include "app/audio/music_control.h"
#include "app/audio/se_control.h"
#include "app/audio/voice_control.h"
#include "app/core/global_script.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/application.h"
#include "tests/support/test_host.h"

namespace {

class SoundInitializeTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Application::SetSystemLanguageOverride(engine::SystemLanguage::English);
        global = GlobalScript::Instance();
    }
    void TearDown() override { engine::Application::SetSystemLanguageOverride(std::nullopt); }

    // Looks at direct children only. A controller made twice shows here as a count of 2, even when
    // the global's reference points at just one of them.
    int ChildrenNamed(const std::string& name) const {
        int count = 0;
        for (const auto& child : global->sceneObject()->children())
            if (child->name() == name) ++count;
        return count;
    }
    void ExpectOneOfEachSwitchedOff() const {
        for (const char* name : {"Music Control", "SE Control", "Voice Control"})
            EXPECT_EQ(ChildrenNamed(name), 1) << name;
        const engine::Behaviour* controllers[] = {global->Music.Get(), global->SE.Get(),
                                                  global->Voice.Get()};
        for (const engine::Behaviour* controller : controllers) {
            // A fatal assertion in a helper returns from the helper alone; the calling test goes
            // on to its next line.
            ASSERT_NE(controller, nullptr);
            EXPECT_FALSE(controller->enabled());
            EXPECT_FALSE(controller->sceneObject()->activeSelf());
            EXPECT_EQ(controller->sceneObject()->parent(), global->sceneObject());
            // The controller's object is inactive by now, so the search passes true to take in
            // inactive objects as well.
            for (auto* source :
                 controller->sceneObject()->GetComponentsInChildren<engine::AudioSource>(true))
                EXPECT_FALSE(source->enabled()) << controller->objectName();
        }
    }

    // As a member, the host exists before SetUp() asks for the GlobalScript instance.
    testing_support::TestHost host;
    GlobalScript* global = nullptr;
};

TEST_F(SoundInitializeTest, MakesEveryControllerFromItsTemplateAndSwitchesItOff) {
    engine::LogCapture log;
    global->SoundInitialize();
    ExpectOneOfEachSwitchedOff();
    // Two references to one source would leave the voice controller nothing to fade between.
    EXPECT_NE(global->Voice->audioA.Get(), global->Voice->audioB.Get());
    EXPECT_FALSE(log.Contains("cannot be loaded")) << ::testing::PrintToString(log.lines());
}

TEST_F(SoundInitializeTest, ALaterCallKeepsTheControllersOfTheFirst) {
    global->SoundInitialize();
    MusicControl* music = global->Music.Get();
    SEControl* se = global->SE.Get();
    Vorlent::VoiceControl* voice = global->Voice.Get();
    // Frames pass between the calls, so the controllers must survive running time as well as an
    // immediate repeat.
    host.Step(2);
    global->SoundInitialize();
    global->SoundInitialize();
    EXPECT_EQ(global->Music.Get(), music);
    EXPECT_EQ(global->SE.Get(), se);
    EXPECT_EQ(global->Voice.Get(), voice);
    ExpectOneOfEachSwitchedOff();
}

TEST_F(SoundInitializeTest, AControllerThatWasDestroyedIsMadeAgain) {
    global->SoundInitialize();
    SEControl* se = global->SE.Get();
    // Destroys the object at once, not at the end of the frame, so the next call already finds the
    // music controller gone.
    engine::DestroyImmediate(global->Music->sceneObject());
    global->SoundInitialize();
    // Tested for being alive and not against the old pointer, since a new object may be given the
    // old address. The SE controller, which was not destroyed, must keep its pointer.
    EXPECT_TRUE(global->Music);
    EXPECT_EQ(global->SE.Get(), se);
    ExpectOneOfEachSwitchedOff();
}

}  // namespace

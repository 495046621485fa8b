#include "engine/audio/audio_output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"

namespace engine {
namespace {

// Sets SDL's audio driver for one test and puts the previous value back.
class ScopedAudioDriver {
public:
    explicit ScopedAudioDriver(const char* driver) {
        if (const char* old = std::getenv("SDL_AUDIODRIVER")) previous_ = old;
        setenv("SDL_AUDIODRIVER", driver, 1);
    }
    ~ScopedAudioDriver() {
        if (previous_)
            setenv("SDL_AUDIODRIVER", previous_->c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
    }

private:
    std::optional<std::string> previous_;
};

std::shared_ptr<AudioClip> Second() {
    return AudioClip::Create("second", 1, 48000, std::vector<float>(48000, 0.0f));
}

TEST(AudioOutput, WithoutADeviceFallsBackToTheSilentClockWithOneLine) {
    ScopedAudioDriver driver("no-such-driver");
    auto mixer = std::make_shared<Mixer>();
    LogCapture cap;
    auto output = AudioOutput::Open(mixer, true);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->kind(), "silent");
    ASSERT_EQ(cap.lines().size(), 1u);
    EXPECT_TRUE(cap.Contains("audio: no output device (SDL audio: ")) << cap.lines()[0];

    const auto voice = mixer->Start(Second(), 0, 1.0f, false);
    output->Advance(0.25);
    EXPECT_DOUBLE_EQ(*mixer->Position(voice), 12000.0);
}

TEST(AudioOutput, HeadlessChoiceSkipsTheDeviceSilently) {
    auto mixer = std::make_shared<Mixer>();
    LogCapture cap;
    auto output = AudioOutput::Open(mixer, false);
    EXPECT_EQ(output->kind(), "silent");
    EXPECT_TRUE(cap.lines().empty());
}

TEST(SdlAudioOutput, DevicePullsFromTheMixerAndAdvancesIt) {
    // SDL's dummy driver runs the callback on its own thread at the device's pace.
    ScopedAudioDriver driver("dummy");
    auto mixer = std::make_shared<Mixer>();
    std::string error;
    auto output = SdlAudioOutput::Open(mixer, &error);
    ASSERT_NE(output, nullptr) << error;
    EXPECT_EQ(output->kind(), "sdl");
    const auto voice = mixer->Start(Second(), 0, 1.0f, false);
    output->Advance(10.0);  // the device's clock, not the frame's, moves a real output
    // Waits for the device thread, not for a duration: the bound only stops a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (*mixer->Position(voice) == 0.0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double position = *mixer->Position(voice);
    EXPECT_GT(position, 0.0);
    EXPECT_LT(position, 48000.0);
    output.reset();  // closes the device; the mixer must no longer be pulled
    const double after = mixer->Position(voice).value_or(-1);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(mixer->Position(voice).value_or(-1), after);
}

}  // namespace
}  // namespace engine

#include "engine/audio/audio_output.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"

namespace engine {
namespace {

// Sets an environment variable for one test and puts the previous value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (previous_)
            setenv(name_.c_str(), previous_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// Sets SDL's audio driver for one test and puts the previous value back.
class ScopedAudioDriver : public ScopedEnv {
public:
    explicit ScopedAudioDriver(const char* driver) : ScopedEnv("SDL_AUDIODRIVER", driver) {}
};

// Everything written to the process's standard error (file descriptor 2, where libraries
// print) while it lives.
class StderrCapture {
public:
    StderrCapture() {
        std::fflush(stderr);
        saved_ = dup(2);
        std::FILE* f = std::tmpfile();
        file_ = f;
        dup2(fileno(f), 2);
    }
    ~StderrCapture() { Stop(); }
    std::string Stop() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, 2);
            close(saved_);
            saved_ = -1;
            std::rewind(file_);
            char buf[512];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) text_.append(buf, n);
            std::fclose(file_);
        }
        return text_;
    }

private:
    int saved_ = -1;
    std::FILE* file_ = nullptr;
    std::string text_;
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

TEST(AudioOutput, AMissingSoundCardIsOneLineAndNothingFromTheSoundLibrary) {
    // The sound library itself prints a dozen lines to stderr when a card cannot be found.
    ScopedAudioDriver driver("alsa");
    ScopedEnv device("AUDIODEV", "hw:CARD=OstrelleNoSuchCard");
    auto mixer = std::make_shared<Mixer>();
    LogCapture cap;
    StderrCapture err;
    auto output = AudioOutput::Open(mixer, true);
    const std::string printed = err.Stop();
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->kind(), "silent");
    EXPECT_EQ(printed, "");
    ASSERT_EQ(cap.lines().size(), 1u);
    EXPECT_TRUE(cap.Contains("sound is off")) << cap.lines()[0];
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

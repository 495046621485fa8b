// Where mixed sound goes. A device output pulls from the mixer on its own thread; the
// silent clock, used when there is no device (headless runs, CI), moves the mixer on by
// each frame's time, so playback state (time, isPlaying) progresses the same way.
// The host calls Advance(dt) every frame whichever output it holds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/mixer.h"

namespace engine {

class AudioOutput {
public:
    virtual ~AudioOutput();

    /// Called once per frame with the frame's delta time in seconds.
    virtual void Advance(double dt) = 0;
    /// "sdl", "webaudio" or "silent", for logs and tests.
    virtual std::string_view kind() const = 0;

    /// The default device when one opens, else the silent clock (with one log line saying
    /// that sound is off, and why; nothing else is printed); `allowDevice` false goes
    /// straight to the silent clock without a line.
    static std::unique_ptr<AudioOutput> Open(std::shared_ptr<Mixer> mixer, bool allowDevice);
};

/// The platform's sound device (SDL2 on the desktop, Web Audio in the browser); null, with the
/// reason in `error` if given, when there is none. Logs nothing.
std::unique_ptr<AudioOutput> OpenDeviceOutput(std::shared_ptr<Mixer> mixer,
                                              std::string* error = nullptr);

struct SdlLibrary;

/// Plays through SDL2's default device: float32 stereo at 48 kHz; SDL's callback mixes.
class SdlAudioOutput : public AudioOutput {
public:
    static constexpr int kFrequency = 48000;
    static constexpr int kChannels = 2;

    /// Opens the default device; null (and the reason in `error`, if given) when there is
    /// none. Logs nothing: the caller decides what to fall back to.
    static std::unique_ptr<SdlAudioOutput> Open(std::shared_ptr<Mixer> mixer,
                                                std::string* error = nullptr);
    /// Closes the device before the mixer can go away.
    ~SdlAudioOutput() override;
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    /// Nothing to do: the device thread moves the mixer on by the frames it pulls.
    void Advance(double) override {}
    std::string_view kind() const override { return "sdl"; }

private:
    SdlAudioOutput(const SdlLibrary& sdl, std::shared_ptr<Mixer> mixer, std::uint32_t device);
    static void Callback(void* userdata, std::uint8_t* stream, int length);

    const SdlLibrary& sdl_;
    std::shared_ptr<Mixer> mixer_;
    std::uint32_t device_;
};

/// Advances the mixer by the frame's time without producing sound.
class SilentClock : public AudioOutput {
public:
    explicit SilentClock(std::shared_ptr<Mixer> mixer);

    void Advance(double dt) override;
    std::string_view kind() const override { return "silent"; }

private:
    std::shared_ptr<Mixer> mixer_;
};

}  // namespace engine

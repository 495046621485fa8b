/*
 * Makes one choice when opened: a sound device if one can be had, otherwise a clock that moves the
 * same mixer on silently.
 */
#include "engine/audio/audio_output.h"

#include "engine/core/log.h"

namespace engine {

AudioOutput::~AudioOutput() = default;

std::unique_ptr<AudioOutput> AudioOutput::Open(std::shared_ptr<Mixer> mixer, bool allowDevice) {
    if (allowDevice) {
        std::string error;
        // Copied, not moved: the silent clock below still needs the mixer when no device opens.
        if (auto device = OpenDeviceOutput(mixer, &error)) return device;
        // Info, not an error: machines without sound (CI, servers) are normal.
        LogInfo("audio: no output device (" + error + "); sound is off");
    }
    return std::make_unique<SilentClock>(std::move(mixer));
}

SilentClock::SilentClock(std::shared_ptr<Mixer> mixer) : mixer_(std::move(mixer)) {}

void SilentClock::Advance(double dt) {
    if (mixer_) mixer_->Advance(dt);
}

}  // namespace engine

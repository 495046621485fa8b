/*
 * Keeps one mixer, its output and the master volume in a single process-wide State. Start() builds
 * the mixer before the output that uses it, and Stop() takes them down in reverse. The hook added
 * by Install() sets the audible volume and then advances the output each frame.
 */
#include "engine/audio/audio_system.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_output.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace engine {

namespace {

// `output` is declared after `mixer` so that it is also destroyed first at exit, as in Stop().
struct State {
    std::shared_ptr<Mixer> mixer;
    std::unique_ptr<AudioOutput> output;
    float master = 1.0f;
};

State& S() {
    static State state;
    return state;
}

}  // namespace

void AudioSystem::Start(bool allowDevice) {
    State& s = S();
    if (s.mixer) {
        LogError("AudioSystem::Start(): already started");
        return;
    }
    s.mixer = std::make_shared<Mixer>();
    // Set before the output opens, because a device may start pulling sound at once.
    s.mixer->SetMasterVolume(s.master);
    s.output = AudioOutput::Open(s.mixer, allowDevice);
}

void AudioSystem::Stop() {
    State& s = S();
    // The device thread reads the mixer: close it before the mixer can go away.
    s.output.reset();
    s.mixer.reset();
}

bool AudioSystem::isRunning() {
    return S().mixer != nullptr;
}

std::string_view AudioSystem::outputKind() {
    const State& s = S();
    return s.output ? s.output->kind() : std::string_view();
}

const std::shared_ptr<Mixer>& AudioSystem::mixer() {
    return S().mixer;
}

void AudioSystem::Advance(double dt) {
    State& s = S();
    if (!s.output) return;
    if (!std::isfinite(dt) || dt < 0.0) {
        LogError("AudioSystem::Advance(): bad delta time");
        return;
    }
    s.output->Advance(dt);
}

int AudioSystem::Install(World& world) {
    return world.AddHook(World::Phase::Input, [] {
        State& s = S();
        if (!s.mixer) return;
        // Nothing is heard while no listener is on (the scene controller switches them).
        s.mixer->SetMasterVolume(AudioListener::current() ? s.master : 0.0f);
        Advance(Time::deltaTime());
    });
}

void AudioSystem::SetMasterVolume(float volume) {
    // std::clamp would let a NaN through, so it is refused here.
    if (!std::isfinite(volume)) {
        LogError("AudioSystem::SetMasterVolume(): volume is not a number");
        return;
    }
    State& s = S();
    s.master = std::clamp(volume, 0.0f, 1.0f);
    if (s.mixer) s.mixer->SetMasterVolume(s.master);
}

float AudioSystem::masterVolume() {
    return S().master;
}

}  // namespace engine

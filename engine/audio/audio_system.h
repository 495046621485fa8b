// Owns the process's one mixer and its output (a device or the silent clock) and moves
// them on once per frame; audio sources and listeners find the mixer through it.
#pragma once

#include <memory>
#include <string_view>

#include "engine/audio/mixer.h"

namespace engine {

class World;

class AudioSystem {
public:
    /// Makes the mixer and opens its output: the default device when `allowDevice` and one
    /// opens, else the silent clock. A second call while running logs and changes nothing.
    static void Start(bool allowDevice);
    /// Closes the output and lets the mixer go; sources drop their voices at their next use.
    static void Stop();
    /// Whether Start() has run without a Stop() since.
    static bool isRunning();
    /// "sdl" or "silent" while running, else empty.
    static std::string_view outputKind();

    /// The running mixer, or null when the system is not started.
    static const std::shared_ptr<Mixer>& mixer();

    /// Moves playback on by `dt` seconds (the silent clock advances the mixer; a device
    /// pulls on its own). Does nothing when not started.
    static void Advance(double dt);
    /// Joins the world's frame: at the start of each frame, applies the listeners' volume
    /// and advances by the frame's delta time. Returns the hook id.
    static int Install(World& world);

    /// Gain of the whole mix in [0, 1]; kept across Stop()/Start().
    static void SetMasterVolume(float volume);
    static float masterVolume();
};

}  // namespace engine

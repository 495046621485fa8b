// The ear of the scene: while one is enabled on an active object the mix is heard. The
// scene controller keeps one on at a time by switching the others off.
#pragma once

#include "engine/core/behaviour.h"

namespace engine {

class AudioListener : public Behaviour {
public:
    /// Gain of everything heard, in [0, 1] (the mixer's master volume).
    static float volume();
    static void SetVolume(float volume);

    /// The first enabled listener on an active object, in wake order; null when none.
    static AudioListener* current();
};

}  // namespace engine

// Switching a sound controller off for good, the same way for every controller kind.
#pragma once

namespace engine {
class Behaviour;
}

/// Disables the controller component, then every audio source on its object, then
/// deactivates the object.
void SwitchOffSoundController(engine::Behaviour& controller);

/*
 * Forwards the volume to AudioSystem, so all listeners share one gain, and searches the current
 * world for the active listener.
 */
#include "engine/audio/audio_listener.h"

#include "engine/audio/audio_system.h"
#include "engine/core/world.h"

namespace engine {

float AudioListener::volume() {
    return AudioSystem::masterVolume();
}

void AudioListener::SetVolume(float volume) {
    AudioSystem::SetMasterVolume(volume);
}

AudioListener* AudioListener::current() {
    World* w = World::Current();
    if (!w) return nullptr;
    AudioListener* found = nullptr;
    w->ForEachBehaviour([&](Behaviour* b) {
        // The visit has no early exit, so `!found` keeps the first match.
        if (auto* l = dynamic_cast<AudioListener*>(b); !found && l && l->isActiveAndEnabled())
            found = l;
    });
    return found;
}

}  // namespace engine

#include "engine/engine_types.h"

#include "engine/audio/audio_types.h"
#include "engine/physics/physics_types.h"

namespace engine {

void RegisterEngineTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterAudioTypes();
    RegisterPhysicsTypes();
}

}  // namespace engine

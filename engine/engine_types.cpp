#include "engine/engine_types.h"

namespace engine {

void RegisterEngineTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    // Module registrations are added here as the modules land.
}

}  // namespace engine

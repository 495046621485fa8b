// A diagnostic: writes the vertical field of view of targetCamera to the log every frame
// while the reference is set.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace engine {
class Camera;
}

class DebugTest : public engine::Behaviour {
public:
    /// Set in the scene: the camera whose field of view is logged.
    engine::Ref<engine::Camera> targetCamera;

protected:
    void Update() override;
};

void RegisterDebugTestTypes();

// Gives its object the heading of a target camera (its turn about the vertical axis) and
// nothing else: pitch and roll of the camera are ignored.
#pragma once

#include <optional>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace engine {
class Camera;
}

class ARRoll : public engine::Behaviour {
public:
    /// The camera whose heading is followed (set in the scene).
    engine::Ref<engine::Camera> targetCamera;

    /// The heading in degrees of a world rotation (the y angle of its Euler angles), or none
    /// when its forward axis points straight up or down and the heading is undefined.
    static std::optional<float> HeadingOf(const engine::Quaternion& rotation);

protected:
    void Update() override;

private:
    /// Kept for frames in which the target looks straight up or down.
    float lastHeading_ = 0;
};

void RegisterARRollTypes();

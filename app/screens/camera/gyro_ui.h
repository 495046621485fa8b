// Rolls a UI element about the screen's normal so that its down direction follows gravity
// in the plane of the screen.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/math.h"

class GyroUI : public engine::Behaviour {
public:
    /// The world rotation for a gravity vector in device coordinates: the roll about z
    /// that turns (0, -1, 0) towards gravity's part in the screen's plane; the identity
    /// when that part is (close to) zero, as with the phone lying flat.
    static engine::Quaternion RotationForGravity(engine::Vector3 gravity);

protected:
    void Start() override;
    void Update() override;
};

void RegisterGyroUITypes();

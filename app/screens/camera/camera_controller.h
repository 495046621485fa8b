// Turns the virtual camera with the phone: its local rotation follows the gyroscope's
// attitude, so it looks where the phone's back camera looks. Disabling it freezes the view.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/math.h"

class CameraController : public engine::Behaviour {
public:
    /// The camera's local rotation for a device attitude: the attitude mirrored into the
    /// scene's frame, then turned 90 degrees about x (the identity attitude looks straight
    /// down, as a phone lying flat with its back camera to the ground).
    static engine::Quaternion RotationForAttitude(const engine::Quaternion& attitude);

protected:
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
};

void RegisterCameraControllerTypes();

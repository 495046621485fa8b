#include "app/screens/camera/camera_controller.h"

#include <cmath>

#include "engine/core/transform.h"
#include "engine/core/type_registry.h"
#include "engine/input/input.h"

namespace {
const float kSqrtHalf = std::sqrt(0.5f);
}  // namespace

engine::Quaternion CameraController::RotationForAttitude(const engine::Quaternion& a) {
    // The sensors' world frame is right-handed with z up; the scene's is left-handed with
    // y up. Mirroring x and y of the rotation axis maps one onto the other.
    const engine::Quaternion mirrored(-a.x, -a.y, a.z, a.w);
    const engine::Quaternion quarterTurnAboutX(kSqrtHalf, 0, 0, kSqrtHalf);
    return quarterTurnAboutX * mirrored;
}

void CameraController::OnEnable() {
    engine::Input::gyro().followed = true;
}

void CameraController::Start() {
    engine::Input::gyro().enabled = true;
}

void CameraController::OnDisable() {
    engine::Input::gyro().followed = false;
}

void CameraController::Update() {
    const engine::Gyroscope& gyro = engine::Input::gyro();
    if (!gyro.enabled) return;
    transform()->SetLocalRotation(RotationForAttitude(gyro.attitude()));
}

void RegisterCameraControllerTypes() {
    engine::TypeRegistry::Get().Component<CameraController>("CameraController");
}

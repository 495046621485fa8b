#include "app/screens/camera/gyro_ui.h"

#include <cmath>

#include "engine/core/transform.h"
#include "engine/core/type_registry.h"
#include "engine/input/input.h"

namespace {
// Below this length (in g) the in-plane gravity gives no usable direction: the phone lies
// (nearly) flat, and the sign of a zero component would otherwise pick a half turn.
constexpr float kMinInPlaneGravity = 1e-3f;
}  // namespace

engine::Quaternion GyroUI::RotationForGravity(engine::Vector3 gravity) {
    const float gx = gravity.x, gy = gravity.y;
    if (!std::isfinite(gx) || !std::isfinite(gy) ||
        gx * gx + gy * gy < kMinInPlaneGravity * kMinInPlaneGravity)
        return engine::Quaternion::identity();
    const float theta = std::atan2(gx, -gy);
    return engine::Quaternion(0, 0, std::sin(theta / 2), std::cos(theta / 2));
}

void GyroUI::Start() {
    engine::Input::gyro().enabled = true;
}

void GyroUI::Update() {
    const engine::Gyroscope& gyro = engine::Input::gyro();
    if (!gyro.enabled) return;
    transform()->SetRotation(RotationForGravity(gyro.gravity()));
}

void RegisterGyroUITypes() {
    engine::TypeRegistry::Get().Component<GyroUI>("GyroUI");
}

#include "app/screens/camera/ar_roll.h"

#include <cmath>

#include "engine/core/transform.h"
#include "engine/core/type_registry.h"
#include "engine/render/camera.h"

namespace {
// Horizontal length of the forward axis below which it counts as vertical.
constexpr float kMinHorizontal = 1e-4f;
}  // namespace

std::optional<float> ARRoll::HeadingOf(const engine::Quaternion& q) {
    // The forward axis' x and z in world space.
    const float fx = 2 * (q.x * q.z + q.w * q.y);
    const float fz = 1 - 2 * (q.x * q.x + q.y * q.y);
    if (!std::isfinite(fx) || !std::isfinite(fz) ||
        fx * fx + fz * fz < kMinHorizontal * kMinHorizontal)
        return std::nullopt;
    return std::atan2(fx, fz) * engine::kRad2Deg;
}

void ARRoll::Update() {
    if (!targetCamera) return;
    if (auto heading = HeadingOf(targetCamera->transform()->rotation())) lastHeading_ = *heading;
    const float half = lastHeading_ * engine::kDeg2Rad / 2;
    transform()->SetRotation(engine::Quaternion(0, std::sin(half), 0, std::cos(half)));
}

void RegisterARRollTypes() {
    engine::TypeRegistry::Get().Component<ARRoll>("ARRoll").Field("targetCamera",
                                                                  &ARRoll::targetCamera);
}

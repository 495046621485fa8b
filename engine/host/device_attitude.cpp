#include "engine/host/device_attitude.h"

#include <cmath>

namespace engine {
namespace {

constexpr float kMaxElevation = 89.0f;

/// The back camera's angle above the horizon, in degrees; it looks along the device's -z.
float Elevation(const Quaternion& attitude) {
    const Vector3 view = attitude * Vector3(0, 0, -1);
    return std::asin(mathf::Clamp(view.z, -1.0f, 1.0f)) * kRad2Deg;
}

}  // namespace

DeviceAttitude::DeviceAttitude(Quaternion start) : value_(start.normalized()) {}

Vector3 DeviceAttitude::GravityOf(const Quaternion& attitude) {
    return Quaternion::Inverse(attitude.normalized()) * Vector3(0, 0, -1);
}

void DeviceAttitude::TurnHeading(float degrees) {
    // About the world's z: applied after the attitude, on the left.
    value_ = (Quaternion::AngleAxis(degrees, Vector3(0, 0, 1)) * value_).normalized();
}

void DeviceAttitude::Tilt(float degrees) {
    // About the device's own x: applied before the attitude, on the right.
    const Quaternion next =
        (value_ * Quaternion::AngleAxis(degrees, Vector3(1, 0, 0))).normalized();
    const float before = std::fabs(Elevation(value_)), after = std::fabs(Elevation(next));
    if (after > kMaxElevation && after > before) return;
    value_ = next;
}

void DeviceAttitude::Roll(float degrees) {
    value_ = (value_ * Quaternion::AngleAxis(degrees, Vector3(0, 0, 1))).normalized();
}

}  // namespace engine

#include "engine/capture/synthetic_camera.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <opencv2/core.hpp>

namespace engine {
namespace {

struct Rgb {
    float r, g, b;
};

Rgb Mix(const Rgb& a, const Rgb& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Sky colours are bluer than green, ground colours greener than blue, so either side of
// the horizon tells itself apart.
constexpr Rgb kZenith{0.27f, 0.47f, 0.82f};
constexpr Rgb kSkyHaze{0.79f, 0.85f, 0.93f};
constexpr Rgb kCloud{0.94f, 0.95f, 0.98f};
constexpr Rgb kGroundHaze{0.60f, 0.65f, 0.58f};
constexpr Rgb kLine{0.42f, 0.46f, 0.50f};
constexpr Rgb kFields[4] = {
    {0.33f, 0.46f, 0.20f}, {0.42f, 0.50f, 0.24f}, {0.48f, 0.43f, 0.27f}, {0.27f, 0.40f, 0.19f}};
constexpr Rgb kFieldAverage{0.375f, 0.4475f, 0.225f};

constexpr float kFieldSize = 30;        // metres a side
constexpr float kGrassSize = 0.6f;      // metres a side of the fine texture
constexpr float kFogDistance = 2500;    // metres at which haze covers 63 % of the ground
constexpr float kCloudHeight = 1200;    // metres above the eye
constexpr float kCloudScale = 900;      // metres across one noise cell
constexpr float kWindPerFrame = 0.6f;   // metres the clouds drift each engine frame
constexpr float kLineHalfWidth = 1.5f;  // pixels

float Hash(int x, int y) {
    uint32_t h = uint32_t(x) * 0x8da6b343u ^ uint32_t(y) * 0xd8163841u;
    h ^= h >> 13;
    h *= 0x85ebca6bu;
    h ^= h >> 16;
    return float(h & 0xffffffu) * (1.0f / 16777216.0f);
}

float ValueNoise(float u, float v) {
    const float fu = std::floor(u), fv = std::floor(v);
    const int iu = int(fu), iv = int(fv);
    float tu = u - fu, tv = v - fv;
    tu = tu * tu * (3 - 2 * tu);
    tv = tv * tv * (3 - 2 * tv);
    const float a = Hash(iu, iv), b = Hash(iu + 1, iv);
    const float c = Hash(iu, iv + 1), d = Hash(iu + 1, iv + 1);
    return a + (b - a) * tu + (c - a) * tv + (a - b - c + d) * tu * tv;
}

float Smooth(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

uint8_t Byte(float v) {
    return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

/// The colour seen along the (unnormalised) world direction d.
Rgb Shade(float dx, float dy, float dz, float focal, float wind) {
    const float horizontal = std::sqrt(dx * dx + dz * dz);
    if (dy >= 0) {
        const float tanElevation = dy / std::max(horizontal, 1e-6f);
        Rgb sky = Mix(kSkyHaze, kZenith, 1 - std::exp(-3.0f * tanElevation));
        if (tanElevation > 0.03f) {
            const float t = kCloudHeight / dy;
            const float u = dx * t / kCloudScale, v = (dz * t + wind) / kCloudScale;
            const float density = 0.65f * ValueNoise(u, v) + 0.35f * ValueNoise(u * 2.7f, v * 2.7f);
            const float cover = Smooth(0.55f, 0.8f, density) * Smooth(0.03f, 0.2f, tanElevation);
            sky = Mix(sky, kCloud, 0.85f * cover);
        }
        return sky;
    }
    const float t = SyntheticCamera::kEyeHeight / -dy;
    const float gx = dx * t, gz = dz * t;
    const float distance = t * std::sqrt(horizontal * horizontal + dy * dy);
    // Ground one pixel covers along the view: detail finer than that fades to its average.
    const float footprint = distance * distance / (SyntheticCamera::kEyeHeight * focal);
    Rgb ground = kFieldAverage;
    const float fieldDetail = 1 - footprint / kFieldSize;
    if (fieldDetail > 0) {
        const int fx = int(std::floor(gx / kFieldSize)), fz = int(std::floor(gz / kFieldSize));
        const Rgb& field = kFields[int(Hash(fx, fz) * 4) & 3];
        ground = Mix(ground, field, fieldDetail);
        const float grassDetail = 1 - footprint / kGrassSize;
        if (grassDetail > 0) {
            const float n =
                Hash(int(std::floor(gx / kGrassSize)), int(std::floor(gz / kGrassSize)));
            const float k = 1 + 0.24f * (n - 0.5f) * grassDetail;
            ground = {ground.r * k, ground.g * k, ground.b * k};
        }
    }
    return Mix(ground, kGroundHaze, 1 - std::exp(-distance / kFogDistance));
}

}  // namespace

SyntheticCamera::SyntheticCamera(int width, int height)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      focal_(float(std::max(width_, height_))) {}

Quaternion SyntheticCamera::ViewRotation(const Quaternion& a) {
    const float h = std::sqrt(0.5f);
    return (Quaternion(h, 0, 0, h) * Quaternion(-a.x, -a.y, a.z, a.w)).normalized();
}

void SyntheticCamera::Render(const Quaternion& attitude, long long frame, cv::Mat& out) const {
    out.create(height_, width_, CV_8UC4);
    const Quaternion view = ViewRotation(attitude);
    const Vector3 right = view * Vector3(1, 0, 0);
    const Vector3 up = view * Vector3(0, 1, 0);
    const Vector3 forward = view * Vector3(0, 0, 1);
    // The ray through a pixel is linear in its coordinates: camera space
    // ((x + 0.5 - W/2) / f, (H/2 - y - 0.5) / f, 1), turned into the world.
    const Vector3 stepX = right * (1 / focal_);
    const Vector3 stepY = up * (-1 / focal_);
    const Vector3 first = forward + right * ((0.5f - 0.5f * float(width_)) / focal_) +
                          up * ((0.5f * float(height_) - 0.5f) / focal_);
    // So is the ray's height: the horizon is the image line where it is 0, and a pixel's
    // distance from it is |dy| over the length of dy's gradient.
    const float gradient = std::hypot(stepX.y, stepY.y);
    const float toPixels = gradient > 0 ? 1 / gradient : 0;
    const float wind = float(double(frame) * kWindPerFrame);
    const float focal = focal_;
    const int width = width_;

    cv::parallel_for_(cv::Range(0, height_), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const Vector3 row = first + stepY * float(y);
            uint8_t* p = out.ptr<uint8_t>(y);
            for (int x = 0; x < width; ++x, p += 4) {
                const float fx = float(x);
                const float dx = row.x + stepX.x * fx, dy = row.y + stepX.y * fx,
                            dz = row.z + stepX.z * fx;
                Rgb c = Shade(dx, dy, dz, focal, wind);
                const float fromHorizon = std::abs(dy) * toPixels;
                if (fromHorizon < kLineHalfWidth)
                    c = Mix(c, kLine, 0.6f * (1 - fromHorizon / kLineHalfWidth));
                p[0] = Byte(c.r);
                p[1] = Byte(c.g);
                p[2] = Byte(c.b);
                p[3] = 255;
            }
        }
    });
}

}  // namespace engine

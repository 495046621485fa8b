#include "engine/capture/synthetic_camera.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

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

constexpr float kFieldWidth = 12;       // metres across (x) of one field
constexpr float kFieldDepth = 20;       // metres along (z), rows of fields offset at random
constexpr float kGrassSize = 0.6f;      // metres a side of the fine texture
constexpr float kFogDistance = 2500;    // metres at which haze covers half the ground
constexpr float kCloudHeight = 1200;    // metres above the eye
constexpr float kCloudScale = 900;      // metres across one noise cell
constexpr float kWindPerFrame = 0.6f;   // metres the clouds drift each engine frame
constexpr float kLineHalfWidth = 1.5f;  // pixels

/// floor() as an int, without a library call (the baseline x86-64 target has no rounding
/// instruction); for |v| below 2^31.
int Floor(float v) {
    const int i = int(v);
    return i - (v < float(i));
}

float Hash(int x, int y) {
    uint32_t h = uint32_t(x) * 0x27d4eb2du + uint32_t(y) * 0x165667b1u;
    h = (h ^ (h >> 15)) * 0x2c1b3c6du;
    h = (h ^ (h >> 12)) * 0x297a2d39u;
    h ^= h >> 15;
    return float(h & 0xffffffu) * (1.0f / 16777216.0f);
}

/// Smooth noise on a lattice that repeats every `period` cells.
float PeriodicNoise(float u, float v, int period) {
    const int iu = Floor(u), iv = Floor(v);
    float tu = u - float(iu), tv = v - float(iv);
    tu = tu * tu * (3 - 2 * tu);
    tv = tv * tv * (3 - 2 * tv);
    auto at = [period](int x, int y) { return Hash(x % period, y % period); };
    const float a = at(iu, iv), b = at(iu + 1, iv), c = at(iu, iv + 1), d = at(iu + 1, iv + 1);
    return a + (b - a) * tu + (c - a) * tv + (a - b - c + d) * tu * tv;
}

// Cloud density, baked once into a map that tiles (reading it costs far less than noise).
constexpr int kCloudMapSize = 256;  // texels a side, a power of two
constexpr int kCloudTexelsPerCell = 16;

const std::vector<float>& CloudMap() {
    static const std::vector<float> map = [] {
        constexpr int cells = kCloudMapSize / kCloudTexelsPerCell;
        std::vector<float> m(size_t(kCloudMapSize) * kCloudMapSize);
        for (int y = 0; y < kCloudMapSize; ++y)
            for (int x = 0; x < kCloudMapSize; ++x) {
                const float u = float(x) / kCloudTexelsPerCell, v = float(y) / kCloudTexelsPerCell;
                m[size_t(y) * kCloudMapSize + size_t(x)] =
                    0.65f * PeriodicNoise(u, v, cells) +
                    0.35f * PeriodicNoise(3 * u, 3 * v, 3 * cells);
            }
        return m;
    }();
    return map;
}

/// Cloud density at (u, v) in noise cells, bilinear in the baked map.
float Clouds(const float* map, float u, float v) {
    const float x = u * kCloudTexelsPerCell, y = v * kCloudTexelsPerCell;
    const int ix = Floor(x), iy = Floor(y);
    const float tx = x - float(ix), ty = y - float(iy);
    constexpr int mask = kCloudMapSize - 1;
    const int x0 = ix & mask, y0 = iy & mask, x1 = (x0 + 1) & mask, y1 = (y0 + 1) & mask;
    const float a = map[y0 * kCloudMapSize + x0], b = map[y0 * kCloudMapSize + x1];
    const float c = map[y1 * kCloudMapSize + x0], d = map[y1 * kCloudMapSize + x1];
    return a + (b - a) * tx + (c - a) * ty + (a - b - c + d) * tx * ty;
}

/// Smoothstep from edge0 to edge0 + 1 / invWidth.
float Smooth(float edge0, float invWidth, float x) {
    const float t = std::clamp((x - edge0) * invWidth, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

uint8_t Byte(float v) {
    return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

/// The colour seen along the (unnormalised) world direction d.
Rgb Shade(float dx, float dy, float dz, float invEyeFocal, float wind, const float* clouds) {
    const float horizontal = std::sqrt(dx * dx + dz * dz);
    if (dy >= 0) {
        const float tanElevation = dy / std::max(horizontal, 1e-6f);
        Rgb sky = Mix(kSkyHaze, kZenith, 3 * tanElevation / (1 + 3 * tanElevation));
        if (tanElevation > 0.03f) {
            const float t = kCloudHeight / dy;
            const float u = dx * t * (1 / kCloudScale), v = (dz * t + wind) * (1 / kCloudScale);
            const float density = Clouds(clouds, u, v);
            const float cover =
                Smooth(0.55f, 1 / 0.25f, density) * Smooth(0.03f, 1 / 0.17f, tanElevation);
            sky = Mix(sky, kCloud, 0.85f * cover);
        }
        return sky;
    }
    const float t = SyntheticCamera::kEyeHeight / -dy;
    const float gx = dx * t, gz = dz * t;
    const float distance = t * std::sqrt(horizontal * horizontal + dy * dy);
    // Ground one pixel covers along the view: detail finer than that fades to its average.
    const float footprint = distance * distance * invEyeFocal;
    Rgb ground = kFieldAverage;
    const float fieldDetail = 1 - footprint * (1 / kFieldWidth);
    if (fieldDetail > 0) {
        const int fz = Floor(gz * (1 / kFieldDepth));
        const int fx = Floor((gx + kFieldWidth * Hash(fz, 7919)) * (1 / kFieldWidth));
        const Rgb& field = kFields[int(Hash(fx, fz) * 4) & 3];
        ground = Mix(ground, field, fieldDetail);
        const float grassDetail = 1 - footprint * (1 / kGrassSize);
        if (grassDetail > 0) {
            const float n = Hash(Floor(gx * (1 / kGrassSize)), Floor(gz * (1 / kGrassSize)));
            const float k = 1 + 0.24f * (n - 0.5f) * grassDetail;
            ground = {ground.r * k, ground.g * k, ground.b * k};
        }
    }
    return Mix(ground, kGroundHaze, distance / (distance + kFogDistance));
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
    const float invEyeFocal = 1 / (kEyeHeight * focal_);
    const int width = width_;
    const float* clouds = CloudMap().data();

    cv::parallel_for_(cv::Range(0, height_), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const Vector3 row = first + stepY * float(y);
            uint8_t* p = out.ptr<uint8_t>(y);
            for (int x = 0; x < width; ++x, p += 4) {
                const float fx = float(x);
                const float dx = row.x + stepX.x * fx, dy = row.y + stepX.y * fx,
                            dz = row.z + stepX.z * fx;
                Rgb c = Shade(dx, dy, dz, invEyeFocal, wind, clouds);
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

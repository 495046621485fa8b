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

// What one pixel of the picture holds before the clouds: the colour of the sky or the
// ground with the horizon line, and, where clouds can show, where it looks into the cloud
// layer. Clouds drift every frame; the rest changes only with the attitude.
struct Sky {
    float u, v;   // the cloud layer's noise cells seen (the wind moves v)
    float reach;  // how far clouds can cover this pixel (0 near the horizon)
    float line;   // the horizon line's weight over it
};

/// The colour seen along the (unnormalised) world direction d, without clouds; `sky` is
/// filled where clouds may cover it (reach above 0).
Rgb Shade(float dx, float dy, float dz, float invEyeFocal, Sky& sky) {
    const float horizontal = std::sqrt(dx * dx + dz * dz);
    sky.reach = 0;
    if (dy >= 0) {
        const float tanElevation = dy / std::max(horizontal, 1e-6f);
        if (tanElevation > 0.03f) {
            const float t = kCloudHeight / dy;
            sky.u = dx * t * (1 / kCloudScale);
            sky.v = dz * t * (1 / kCloudScale);
            sky.reach = 0.85f * Smooth(0.03f, 1 / 0.17f, tanElevation);
        }
        return Mix(kSkyHaze, kZenith, 3 * tanElevation / (1 + 3 * tanElevation));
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

void Store(uint8_t* p, const Rgb& c) {
    p[0] = Byte(c.r);
    p[1] = Byte(c.g);
    p[2] = Byte(c.b);
    p[3] = 255;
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

// The picture is worked out at half its size in each direction and scaled up twice: the
// small picture's pixel (i, j) is the point (2i + 1, 2j + 1) of the full picture (pixel
// corners at whole numbers), and each full pixel mixes its four nearest small ones 9:3:3:1.
struct SyntheticCamera::Cache {
    bool valid = false;
    Quaternion attitude;
    cv::Mat small;                // the small picture, RGBA; without clouds where `sky` is
    std::vector<Rgb> skyColour;   // for each pixel in `sky`, its colour without clouds
    std::vector<Sky> sky;         // pixels clouds can cover, in row order
    std::vector<uint32_t> skyAt;  // and where each is in `small`
    int cloudRows[2] = {0, 0};    // the small picture's rows with such pixels, [first, last)
    cv::Mat full;                 // the last picture made
    // Each row's cloud pixels while Prepare works on rows in parallel, kept from turn to
    // turn so that a turning phone's frames allocate nothing.
    std::vector<std::vector<Sky>> skyRows;
    std::vector<std::vector<Rgb>> colourRows;
    std::vector<int> firstCloud;
};

namespace {

// Rows [first, last) of the full picture from the small one (see Cache), clamped at the edges.
void ScaleUp(const cv::Mat& small, cv::Mat& full, int first, int last) {
    const int w = small.cols, h = small.rows, width = full.cols;
    // A row of small pixels mixed 3:1 with the row beyond, with one pixel repeated at each
    // end so that the columns need no clamping.
    std::vector<uint16_t> mixed(size_t(w + 2) * 4);
    for (int y = first; y < last; ++y) {
        // Full row y lies between small rows (y - 1) / 2 and (y + 1) / 2, nearer y / 2.
        const int nearRow = std::min(y / 2, h - 1);
        const int farRow = std::clamp(y % 2 ? y / 2 + 1 : y / 2 - 1, 0, h - 1);
        const uint8_t* a = small.ptr<uint8_t>(nearRow);
        const uint8_t* b = small.ptr<uint8_t>(farRow);
        uint16_t* m = mixed.data() + 4;
        for (int i = 0; i < w * 4; ++i) m[i] = uint16_t(3 * a[i] + b[i]);
        for (int k = 0; k < 4; ++k) {
            m[k - 4] = m[k];
            m[w * 4 + k] = m[(w - 1) * 4 + k];
        }
        // Full pixels 2i and 2i + 1 lie either side of small pixel i.
        uint8_t* out = full.ptr<uint8_t>(y);
        const int pairs = width / 2;
        for (int i = 0; i < pairs; ++i) {
            const uint16_t* c = m + i * 4;
            uint8_t* o = out + i * 8;
            for (int k = 0; k < 4; ++k) {
                o[k] = uint8_t((3 * c[k] + c[k - 4] + 8) >> 4);
                o[k + 4] = uint8_t((3 * c[k] + c[k + 4] + 8) >> 4);
            }
        }
        if (width % 2) {  // an odd last column: its small pixel's left half
            const uint16_t* c = m + pairs * 4;
            for (int k = 0; k < 4; ++k)
                out[pairs * 8 + k] = uint8_t((3 * c[k] + c[k - 4] + 8) >> 4);
        }
    }
}

void ScaleUpInParallel(const cv::Mat& small, cv::Mat& full, int first, int last) {
    // A few stripes: the work is small, and waking every core for it costs more than it saves.
    cv::parallel_for_(
        cv::Range(first, last), [&](const cv::Range& r) { ScaleUp(small, full, r.start, r.end); },
        4);
}

}  // namespace

SyntheticCamera::~SyntheticCamera() = default;
SyntheticCamera::SyntheticCamera(SyntheticCamera&&) noexcept = default;
SyntheticCamera& SyntheticCamera::operator=(SyntheticCamera&&) noexcept = default;

void SyntheticCamera::Prepare(const Quaternion& attitude) const {
    Cache& c = *cache_;
    const int w = (width_ + 1) / 2, h = (height_ + 1) / 2;
    c.small.create(h, w, CV_8UC4);
    const Quaternion view = ViewRotation(attitude);
    const Vector3 right = view * Vector3(1, 0, 0);
    const Vector3 up = view * Vector3(0, 1, 0);
    const Vector3 forward = view * Vector3(0, 0, 1);
    // The ray through a point of the full picture is linear in its coordinates: camera space
    // ((x - W/2) / f, (H/2 - y) / f, 1), turned into the world; small pixels step by 2.
    const Vector3 stepX = right * (2 / focal_);
    const Vector3 stepY = up * (-2 / focal_);
    const Vector3 first = forward + right * ((1 - 0.5f * float(width_)) / focal_) +
                          up * ((0.5f * float(height_) - 1) / focal_);
    // So is the ray's height: the horizon is the image line where it is 0, and a point's
    // distance from it, in full-size pixels, is |dy| over the length of dy's gradient there.
    const float gradient = std::hypot(right.y, up.y) / focal_;
    const float toPixels = gradient > 0 ? 1 / gradient : 0;
    const float invEyeFocal = 1 / (kEyeHeight * focal_);
    // Rows in parallel, each keeping its own cloud pixels, joined in row order after.
    auto& skyRows = c.skyRows;
    auto& colourRows = c.colourRows;
    auto& firstCloud = c.firstCloud;
    skyRows.resize(size_t(h));
    colourRows.resize(size_t(h));
    firstCloud.assign(size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        skyRows[size_t(y)].clear();
        colourRows[size_t(y)].clear();
    }
    cv::parallel_for_(cv::Range(0, h), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const Vector3 row = first + stepY * float(y);
            uint8_t* p = c.small.ptr<uint8_t>(y);
            for (int x = 0; x < w; ++x, p += 4) {
                const float fx = float(x);
                const float dx = row.x + stepX.x * fx, dy = row.y + stepX.y * fx,
                            dz = row.z + stepX.z * fx;
                Sky sky;
                const Rgb colour = Shade(dx, dy, dz, invEyeFocal, sky);
                const float fromHorizon = std::abs(dy) * toPixels;
                sky.line =
                    fromHorizon < kLineHalfWidth ? 0.6f * (1 - fromHorizon / kLineHalfWidth) : 0;
                if (sky.reach > 0) {
                    if (skyRows[size_t(y)].empty()) firstCloud[size_t(y)] = x;
                    // Clouds' pixels of a row are one run: the layer is the side of a line.
                    skyRows[size_t(y)].push_back(sky);
                    colourRows[size_t(y)].push_back(colour);
                }
                Store(p, Mix(colour, kLine, sky.line));
            }
        }
    });
    c.sky.clear();
    c.skyColour.clear();
    c.skyAt.clear();
    c.cloudRows[0] = h;
    c.cloudRows[1] = 0;
    for (int y = 0; y < h; ++y) {
        const auto& row = skyRows[size_t(y)];
        if (row.empty()) continue;
        c.cloudRows[0] = std::min(c.cloudRows[0], y);
        c.cloudRows[1] = y + 1;
        c.sky.insert(c.sky.end(), row.begin(), row.end());
        c.skyColour.insert(c.skyColour.end(), colourRows[size_t(y)].begin(),
                           colourRows[size_t(y)].end());
        for (size_t i = 0; i < row.size(); ++i)
            c.skyAt.push_back(uint32_t(y * w + firstCloud[size_t(y)] + int(i)) * 4);
    }
    c.full.create(height_, width_, CV_8UC4);
    ScaleUpInParallel(c.small, c.full, 0, height_);  // the rows without clouds stay so
    c.attitude = attitude;
    c.valid = true;
}

void SyntheticCamera::PrepareFor(const Quaternion& attitude) const {
    if (!cache_) cache_ = std::make_unique<Cache>();
    if (!cache_->valid || !(cache_->attitude == attitude)) Prepare(attitude);
}

void SyntheticCamera::Render(const Quaternion& attitude, long long frame, cv::Mat& out) const {
    Render(attitude, frame).copyTo(out);
}

const cv::Mat& SyntheticCamera::Render(const Quaternion& attitude, long long frame) const {
    if (!cache_) cache_ = std::make_unique<Cache>();
    Cache& c = *cache_;
    const bool turned = !c.valid || !(c.attitude == attitude);
    // A header of the last picture still held elsewhere keeps that picture: the new one
    // goes into a buffer of its own (a copy when most of it stays).
    if (c.full.u && c.full.u->refcount > 1) c.full = turned ? cv::Mat() : c.full.clone();
    if (turned) Prepare(attitude);
    const float wind = float(double(frame) * kWindPerFrame) * (1 / kCloudScale);
    const float* clouds = CloudMap().data();
    uint8_t* small = c.small.data;
    const Sky* sky = c.sky.data();
    const Rgb* colour = c.skyColour.data();
    const uint32_t* at = c.skyAt.data();
    cv::parallel_for_(
        cv::Range(0, int(c.sky.size())),
        [&](const cv::Range& r) {
            for (int i = r.start; i < r.end; ++i) {
                const Sky& s = sky[i];
                const float density = Clouds(clouds, s.u, s.v + wind);
                const Rgb seen =
                    Mix(colour[i], kCloud, s.reach * Smooth(0.55f, 1 / 0.25f, density));
                Store(small + at[i], Mix(seen, kLine, s.line));
            }
        },
        4);
    // Full rows that mix a small row with clouds; the others hold from Prepare.
    if (c.cloudRows[1] > c.cloudRows[0])
        ScaleUpInParallel(c.small, c.full, std::max(2 * c.cloudRows[0] - 1, 0),
                          std::min(2 * c.cloudRows[1] + 1, height_));
    return c.full;
}

}  // namespace engine

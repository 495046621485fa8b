#include "engine/capture/synthetic_camera.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <opencv2/core.hpp>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/render/half_size_picture.h"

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

// Where a ray that may meet the clouds looks into their layer.
struct Sky {
    float u, v;   // the cloud layer's noise cells seen
    float reach;  // how far clouds can cover it (0 near the horizon)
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

uint32_t Pack(const Rgb& c) {
    // RGBA in memory order on a little-endian machine (every target is one).
    return uint32_t(Byte(c.r)) | uint32_t(Byte(c.g)) << 8 | uint32_t(Byte(c.b)) << 16 | 0xff000000u;
}

constexpr float kCloudTurnPerFrame = 0.0003f;  // radians the clouds turn about the zenith
// Pixels of the small picture a side of a cell of exact rays, and of the fine cells that
// split the cells with a corner closer to a pole than kFineReach (radians of elevation from
// it), where the azimuth turns too fast to be interpolated across a whole cell.
constexpr int kCell = 32;
constexpr int kFineCell = 8;
constexpr float kFineReach = 0.8f;
// Closer to a pole than this, a fine cell's rays are each worked out.
constexpr float kPoleReach = 0.1f;

// The panorama's rows follow h(e) = (e + sin e) / (pi/2 + 1), from +1 at the zenith to -1 at
// the nadir: twice as dense at the horizon, where the detail is, as at the poles (which
// the sine alone would leave with rows of many pixels).
float Height(float elevation) {
    return (elevation + std::sin(elevation)) * (1 / (kPi / 2 + 1));
}

/// The elevation of height h, by Newton's method (h' = (1 + cos e) / (pi/2 + 1) > 0).
float ElevationAt(float h) {
    float e = h * (kPi / 2);
    for (int i = 0; i < 8; ++i)
        e -= (Height(e) - h) / ((1 + std::cos(e)) * (1 / (kPi / 2 + 1)) + 1e-6f);
    return std::clamp(e, -kPi / 2, kPi / 2);
}

/// The panorama row coordinate (texel centres at whole numbers) of an elevation.
float RowOf(float elevation, int rows) {
    return (1 - Height(elevation)) * 0.5f * float(rows) - 0.5f;
}

// What the eye sees all around, for a focal length. Columns are the azimuth (atan2(x, z),
// from 0 at +z), rows the height h(e) of the elevation (see Height) from the zenith (row 0)
// down. The clouds are in it; a frame turns the sky's rows about the zenith to move them.
// It is worked out in tiles as views first need them (a first view needs a few percent of
// it), each tile once: what a texel holds never depends on when it was made. It is kept in
// strips of a tile's width, each strip's rows one after the other, so that a tile is a run
// of memory of its own: the pages of the tiles not made are never touched.
class Panorama {
public:
    static constexpr int kTileShift = 6;
    static constexpr int kTile = 1 << kTileShift;  // texels a side (columns are a multiple)
    // A strip's row ends with the next strip's first texel (the first strip's, at the wrap),
    // so that a texel and the next are side by side everywhere. Strips start a power of two
    // of texels apart, room for the most rows (what lies between is never touched, so never
    // taken from the system), so that where a texel lies takes no multiplication.
    static constexpr size_t kRowTexels = kTile + 1;
    static constexpr int kStripShift = 17;
    static_assert(kRowTexels * 1536 <= size_t(1) << kStripShift);

    explicit Panorama(float focal)
        : columns(SyntheticCamera::PanoramaColumns(focal)),
          rows(SyntheticCamera::PanoramaRows(focal)),
          tileColumns(columns / kTile),
          tileRows((rows + kTile - 1) / kTile),
          focal_(focal),
          // Zero (clear black) until a tile is made; calloc's fresh pages are taken from the
          // system only as tiles are written.
          texels_(static_cast<uint32_t*>(
              std::calloc(size_t(tileColumns) << kStripShift, sizeof(uint32_t)))),
          made_(new std::atomic<bool>[size_t(tileColumns) * size_t(tileRows)]) {
        if (!texels_) throw std::bad_alloc();
        for (int t = 0; t < tileColumns * tileRows; ++t) made_[size_t(t)] = false;
        across_.resize(size_t(columns));
        along_.resize(size_t(columns));
        for (int x = 0; x < columns; ++x) {
            const float azimuth = 2 * kPi * (float(x) + 0.5f) / float(columns);
            across_[size_t(x)] = std::sin(azimuth);
            along_[size_t(x)] = std::cos(azimuth);
        }
    }

    const int columns, rows;
    const int tileColumns, tileRows;

    /// The texels, of the tiles made so far: texel (x, y) is at At(x, y).
    const uint32_t* texels() const { return texels_.get(); }
    static size_t At(uint32_t x, int y) {
        return (size_t(x >> kTileShift) << kStripShift) + size_t(y) * kRowTexels +
               (x & uint32_t(kTile - 1));
    }

    /// Makes the tiles of `wanted` (one flag per tile, row-major) not made yet; safe from
    /// several threads.
    void Make(const std::vector<uint8_t>& wanted) const {
        std::vector<int>& missing = missing_;
        std::lock_guard lock(making_);
        missing.clear();
        for (int t = 0; t < tileColumns * tileRows; ++t)
            if (wanted[size_t(t)] && !made_[size_t(t)].load(std::memory_order_acquire))
                missing.push_back(t);
        if (missing.empty()) return;
        // On the calling thread, even a first view's few dozen tiles (a few milliseconds, on
        // the worker that prepares the first view): a pool of threads woken for them costs
        // more processor time than it saves, and its stacks a megabyte of memory.
        for (const int t : missing) MakeTile(t);
        for (int t : missing) made_[size_t(t)].store(true, std::memory_order_release);
    }

private:
    void MakeTile(int tile) const {
        const int tx = tile % tileColumns, ty = tile / tileColumns;
        const int x0 = tx * kTile, x1 = x0 + kTile;  // and the next strip's first
        const int y0 = ty * kTile, y1 = std::min(y0 + kTile, rows);
        // Detail fades where a pixel of the picture no longer shows it; what is finer than a
        // texel but not than a pixel stays (a still pattern in the panorama, so it does not
        // shimmer as the phone turns).
        const float focal = focal_;
        const float invEyeFocal = 1 / (SyntheticCamera::kEyeHeight * focal);
        const float* clouds = CloudMap().data();
        const int rowCount = rows;
        auto elevation = [rowCount](float row) {
            return ElevationAt(1 - 2 * row / float(rowCount));
        };
        for (int y = y0; y < y1; ++y) {
            const float centre = elevation(float(y) + 0.5f);
            const float sine = std::sin(centre), cosine = std::cos(centre);
            // The horizon line's weight, averaged over the texel's height (its half-width is
            // in the picture's pixels: elevation times the focal length).
            float line = 0;
            const float top = elevation(float(y)), bottom = elevation(float(y + 1));
            if (std::min(std::abs(top), std::abs(bottom)) * focal < kLineHalfWidth ||
                top * bottom <= 0) {
                constexpr int samples = 8;
                for (int k = 0; k < samples; ++k) {
                    const float e = top + (bottom - top) * (float(k) + 0.5f) / samples;
                    const float fromHorizon = std::abs(e) * focal;
                    if (fromHorizon < kLineHalfWidth)
                        line += 0.6f * (1 - fromHorizon / kLineHalfWidth) / samples;
                }
            }
            uint32_t* out = &texels_[At(uint32_t(x0), y)];
            for (int x = x0; x <= x1; ++x) {
                const size_t at = size_t(x & (columns - 1));
                const float dx = cosine * across_[at], dz = cosine * along_[at];
                Sky sky;
                Rgb colour = Shade(dx, sine, dz, invEyeFocal, sky);
                if (sky.reach > 0)
                    colour =
                        Mix(colour, kCloud,
                            sky.reach * Smooth(0.55f, 1 / 0.25f, Clouds(clouds, sky.u, sky.v)));
                out[x - x0] = Pack(Mix(colour, kLine, line));
            }
        }
    }

    const float focal_;
    struct Free {
        void operator()(uint32_t* p) const { std::free(p); }
    };
    const std::unique_ptr<uint32_t[], Free> texels_;
    const std::unique_ptr<std::atomic<bool>[]> made_;
    std::vector<float> across_, along_;  // the horizontal direction of each column
    mutable std::mutex making_;
    mutable std::vector<int> missing_;  // Make's list, kept so that a frame allocates nothing
};

/// The panorama for a focal length, shared while any camera holds it.
std::shared_ptr<const Panorama> PanoramaFor(float focal) {
    static std::mutex mutex;
    static std::map<int, std::weak_ptr<const Panorama>> made;
    std::lock_guard lock(mutex);
    std::weak_ptr<const Panorama>& slot = made[int(focal)];
    if (auto p = slot.lock()) return p;
    auto p = std::make_shared<const Panorama>(focal);
    slot = p;
    return p;
}

// Fixed point: texel coordinates in 1/65536 of a texel.
constexpr int kFraction = 16;
constexpr float kOne = float(1 << kFraction);

#if defined(__SSE2__)
// Weights (256 - f) four times, then f four times, for f from 0 to 255.
struct Weights {
    alignas(16) uint16_t w[256][8];
    Weights() {
        for (int f = 0; f < 256; ++f)
            for (int k = 0; k < 4; ++k) {
                w[f][k] = uint16_t(256 - f);
                w[f][k + 4] = uint16_t(f);
            }
    }
};
const Weights kWeights;

inline __m128i Weight(uint32_t f) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(kWeights.w[f]));
}

/// Texels a[0] and a[1] mixed, `f` of 256 parts towards a[1], as four 16-bit channels.
inline __m128i Across(const uint32_t* a, uint32_t f) {
    const __m128i pair = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                                           _mm_setzero_si128());
    const __m128i mixed = _mm_mullo_epi16(pair, Weight(f));
    return _mm_srli_epi16(_mm_add_epi16(mixed, _mm_srli_si128(mixed, 8)), 8);
}

/// Bilinear: a[0], a[1] across by fa, b[0], b[1] by fb, then a towards b by fy.
inline uint32_t Bilinear(const uint32_t* a, uint32_t fa, const uint32_t* b, uint32_t fb,
                         uint32_t fy) {
    const __m128i rows =
        _mm_mullo_epi16(_mm_unpacklo_epi64(Across(a, fa), Across(b, fb)), Weight(fy));
    const __m128i mixed = _mm_srli_epi16(_mm_add_epi16(rows, _mm_srli_si128(rows, 8)), 8);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(mixed, mixed)));
}

/// Bilinear(a, f, a + a strip's row, f, fy), as four 16-bit channels in the low half, with
/// the weights' rows of kWeights given: both rows are mixed across in one go.
inline __m128i MixDown(const uint32_t* a, const __m128i& across, const __m128i& down) {
    const __m128i pairs = _mm_unpacklo_epi64(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + Panorama::kRowTexels)));
    const __m128i top = _mm_mullo_epi16(_mm_unpacklo_epi8(pairs, _mm_setzero_si128()), across);
    const __m128i bottom = _mm_mullo_epi16(_mm_unpackhi_epi8(pairs, _mm_setzero_si128()), across);
    const __m128i rows = _mm_srli_epi16(
        _mm_add_epi16(_mm_unpacklo_epi64(top, bottom), _mm_unpackhi_epi64(top, bottom)), 8);
    const __m128i mixed = _mm_mullo_epi16(rows, down);
    return _mm_srli_epi16(_mm_add_epi16(mixed, _mm_srli_si128(mixed, 8)), 8);
}

/// `n` pixels (at most kRun) from panorama coordinates (u, v) on by (du, dv) a pixel, where
/// every texel pair read is on one side of the horizon (u turned already), into `out`:
/// Bilinear's sums, with where each pixel reads worked out four at a time.
constexpr int kRun = kCell;  // the most pixels of a run
void DrawRun(const uint32_t* texels, uint32_t mask, int32_t u, int32_t v, int32_t du, int32_t dv,
             int n, uint32_t* out) {
    alignas(16) int32_t at[kRun], across[kRun], down[kRun];
    __m128i us = _mm_add_epi32(_mm_set1_epi32(u), _mm_setr_epi32(0, du, 2 * du, 3 * du));
    __m128i vs = _mm_add_epi32(_mm_set1_epi32(v), _mm_setr_epi32(0, dv, 2 * dv, 3 * dv));
    const __m128i du4 = _mm_set1_epi32(4 * du), dv4 = _mm_set1_epi32(4 * dv);
    const __m128i columns = _mm_set1_epi32(int32_t(mask)),
                  within = _mm_set1_epi32(Panorama::kTile - 1);
    const __m128i fraction = _mm_set1_epi32(255 << 4);  // kWeights' row, in bytes
    for (int k = 0; k < n; k += 4) {
        const __m128i x = _mm_and_si128(_mm_srai_epi32(us, kFraction), columns);
        const __m128i y = _mm_srai_epi32(vs, kFraction);
        // Panorama::At(x, y).
        const __m128i strip =
            _mm_slli_epi32(_mm_srli_epi32(x, Panorama::kTileShift), Panorama::kStripShift);
        const __m128i row = _mm_add_epi32(_mm_slli_epi32(y, Panorama::kTileShift), y);
        _mm_store_si128(reinterpret_cast<__m128i*>(at + k),
                        _mm_add_epi32(_mm_add_epi32(strip, row), _mm_and_si128(x, within)));
        _mm_store_si128(reinterpret_cast<__m128i*>(across + k),
                        _mm_and_si128(_mm_srli_epi32(us, 4), fraction));
        _mm_store_si128(reinterpret_cast<__m128i*>(down + k),
                        _mm_and_si128(_mm_srli_epi32(vs, 4), fraction));
        us = _mm_add_epi32(us, du4);
        vs = _mm_add_epi32(vs, dv4);
    }
    const auto* weights = reinterpret_cast<const uint8_t*>(kWeights.w);
    auto weight = [weights](int32_t offset) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(weights + offset));
    };
    int k = 0;
    for (; k + 2 <= n; k += 2) {
        const __m128i first = MixDown(texels + at[k], weight(across[k]), weight(down[k]));
        const __m128i second =
            MixDown(texels + at[k + 1], weight(across[k + 1]), weight(down[k + 1]));
        const __m128i both = _mm_unpacklo_epi64(first, second);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(both, both));
    }
    if (k < n) {
        const __m128i last = MixDown(texels + at[k], weight(across[k]), weight(down[k]));
        out[k] = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(last, last)));
    }
}
#else
/// Two packed RGBA texels mixed, `f` of 256 parts towards `b`.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f) {
    const uint32_t g = 256 - f;
    const uint32_t rb = ((a & 0x00ff00ffu) * g + (b & 0x00ff00ffu) * f) >> 8;
    const uint32_t ag = ((a >> 8) & 0x00ff00ffu) * g + ((b >> 8) & 0x00ff00ffu) * f;
    return (rb & 0x00ff00ffu) | (ag & 0xff00ff00u);
}

/// The same sums as the SSE2 form, so that every machine makes the same pixels.
inline uint32_t Bilinear(const uint32_t* a, uint32_t fa, const uint32_t* b, uint32_t fb,
                         uint32_t fy) {
    return Lerp(Lerp(a[0], a[1], fa), Lerp(b[0], b[1], fb), fy);
}

/// `n` pixels from panorama coordinates (u, v) on by (du, dv) a pixel, where every texel pair
/// read is on one side of the horizon (u turned already), into `out`.
void DrawRun(const uint32_t* texels, uint32_t mask, int32_t u, int32_t v, int32_t du, int32_t dv,
             int n, uint32_t* out) {
    for (int k = 0; k < n; ++k, u += du, v += dv) {
        const uint32_t* a = texels + Panorama::At(uint32_t(u >> kFraction) & mask, v >> kFraction);
        const uint32_t f = uint32_t(u >> 8) & 255;
        out[k] = Bilinear(a, f, a + Panorama::kRowTexels, f, uint32_t(v >> 8) & 255);
    }
}
#endif

}  // namespace

int SyntheticCamera::PanoramaRows(float focalLength) {
    // At the horizon a texel is about two and a half pixels of the picture high (the picture
    // is about as sharp as one worked out at half its size), at most 1536 rows.
    return std::clamp(2 * int(focalLength / 2), 2, 1536);
}

int SyntheticCamera::PanoramaColumns(float focalLength) {
    // Across, about two thirds as many texels to the radian as up and down at the horizon
    // (what is seen across, fields and clouds, is broad). A power of two, so that the
    // azimuth wraps by a mask, and at least a tile's width.
    const float wanted = kPi * float(PanoramaRows(focalLength)) / 2;
    int columns = 64;
    while (float(columns) < wanted) columns *= 2;
    return columns;
}

SyntheticCamera::SyntheticCamera(int width, int height)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      focal_(float(std::max(width_, height_))) {}

Quaternion SyntheticCamera::ViewRotation(const Quaternion& a) {
    const float h = std::sqrt(0.5f);
    return (Quaternion(h, 0, 0, h) * Quaternion(-a.x, -a.y, a.z, a.w)).normalized();
}

// The picture is looked up at half its size in each direction (the panorama is no sharper),
// and scaled up twice only where the full picture is asked for (ScaleUpHalfSize); the
// camera screen's texture takes the small one and the GPU scales it up as it samples. The
// small picture's rays are exact at the corners of cells kCell pixels a side (panorama
// coordinates, fixed point) and linear across a cell; towards a pole, at the corners of fine
// cells kFineCell a side, and nearer still each one is worked out.
struct SyntheticCamera::Cache {
    std::shared_ptr<const Panorama> panorama;
    bool valid = false;
    Quaternion attitude;
    Vector3 first, stepX, stepY;  // the ray of small pixel (0, 0), and one small pixel on
    // The rays at the corners of cells `size` pixels a side (row-major), and per cell: it is
    // split into fine cells (of the coarse grid), its rays are each worked out (of the fine).
    struct Grid {
        int size = 0, columns = 0, rows = 0;
        std::vector<int32_t> u, v;
        std::vector<uint8_t> marked;
        size_t at(int i, int j) const { return size_t(j) * size_t(columns) + size_t(i); }
        bool isMarked(int i, int j) const {
            return marked[size_t(j) * size_t(columns - 1) + size_t(i)] != 0;
        }
    };
    Grid coarse, fine;               // fine: only while a cell is split
    int32_t skyTurn = 0;             // this frame's turn of the rows above the horizon
    std::vector<uint8_t> wanted;     // per panorama tile: this frame reads it
    int skyFirst = 0, skyLast = 0;   // the small picture's rows that read the sky: [first, last)
    bool shown = false;              // `small` holds the picture of `attitude`
    cv::Mat small;                   // the picture at half size
    std::vector<uint16_t> scaleRow;  // the scale-up's row, kept so that it allocates nothing
    cv::Mat full;                    // the last full-size picture made
};

namespace {

struct Ray {
    int32_t u, v;
};

/// Panorama coordinates (fixed point, texel centres at whole numbers) of a ray.
Ray Look(const Vector3& d, int columns, int rows) {
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const float sine = length > 0 ? std::clamp(d.y / length, -1.0f, 1.0f) : 0;
    const float u = std::atan2(d.x, d.z) * (float(columns) / (2 * kPi)) - 0.5f;
    // Below the last row's centre: the row after it is the last one read.
    const float v = std::clamp(RowOf(std::asin(sine), rows), 0.0f, float(rows - 1));
    return {int32_t(std::lround(u * kOne)),
            std::min(int32_t(v * kOne), ((rows - 1) << kFraction) - 1)};
}

}  // namespace

SyntheticCamera::~SyntheticCamera() = default;

SyntheticCamera::SyntheticCamera(SyntheticCamera&&) noexcept = default;
SyntheticCamera& SyntheticCamera::operator=(SyntheticCamera&&) noexcept = default;

void SyntheticCamera::Prepare(const Quaternion& attitude) const {
    Cache& c = *cache_;
    if (!c.panorama) c.panorama = PanoramaFor(focal_);
    const Panorama& p = *c.panorama;
    const Quaternion view = ViewRotation(attitude);
    const Vector3 right = view * Vector3(1, 0, 0);
    const Vector3 up = view * Vector3(0, 1, 0);
    const Vector3 forward = view * Vector3(0, 0, 1);
    // The ray through a point of the picture is linear in its coordinates: camera space
    // ((x - W/2) / f, (H/2 - y) / f, 1), turned into the world; small pixels step by 2.
    const int w = (width_ + 1) / 2, h = (height_ + 1) / 2;
    c.stepX = right * (2 / focal_);
    c.stepY = up * (-2 / focal_);
    c.first = forward + right * ((1 - 0.5f * float(width_)) / focal_) +
              up * ((0.5f * float(height_) - 1) / focal_);
    // Each corner's ray, and the cells with a corner nearer a pole than `reach` marked.
    auto fill = [&](Cache::Grid& g, int size, float reach) {
        g.size = size;
        g.columns = (w + size - 1) / size + 1;
        g.rows = (h + size - 1) / size + 1;
        g.u.resize(size_t(g.columns) * size_t(g.rows));
        g.v.resize(g.u.size());
        for (int j = 0; j < g.rows; ++j)
            for (int i = 0; i < g.columns; ++i) {
                const Ray r = Look(c.first + c.stepX * float(i * size) + c.stepY * float(j * size),
                                   p.columns, p.rows);
                g.u[g.at(i, j)] = r.u;
                g.v[g.at(i, j)] = r.v;
            }
        const int32_t top = int32_t(RowOf(kPi / 2 - reach, p.rows) * kOne);
        const int32_t bottom = int32_t(RowOf(reach - kPi / 2, p.rows) * kOne);
        bool any = false;
        g.marked.assign(size_t(g.columns - 1) * size_t(g.rows - 1), 0);
        for (int j = 0; j + 1 < g.rows; ++j)
            for (int i = 0; i + 1 < g.columns; ++i) {
                bool near = false;
                for (int k = 0; k < 4; ++k) {
                    const int32_t v = g.v[g.at(i + k % 2, j + k / 2)];
                    near = near || v < top || v > bottom;
                }
                g.marked[size_t(j) * size_t(g.columns - 1) + size_t(i)] = near;
                any = any || near;
            }
        return any;
    };
    if (fill(c.coarse, kCell, kFineReach)) {
        fill(c.fine, kFineCell, kPoleReach);
    } else {
        c.fine = {};
    }
    const Cache::Grid& g = c.coarse;
    // The rows of cells with a corner in the sky (near the nadir no ray of a cell is).
    const int32_t horizon = (p.rows / 2) << kFraction;
    c.skyFirst = h;
    c.skyLast = 0;
    for (int j = 0; j + 1 < g.rows; ++j) {
        bool sky = false;
        for (int i = 0; i < g.columns; ++i)
            for (int k = 0; k < 2; ++k) sky = sky || g.v[g.at(i, j + k)] < horizon;
        if (!sky) continue;
        c.skyFirst = std::min(c.skyFirst, j * kCell);
        c.skyLast = std::min((j + 1) * kCell, h);
    }
    c.shown = false;
    c.small.create(h, w, CV_8UC4);
    c.attitude = attitude;
    c.valid = true;
}

void SyntheticCamera::MakeTiles() const {
    Cache& c = *cache_;
    const Panorama& p = *c.panorama;
    c.wanted.assign(size_t(p.tileColumns) * size_t(p.tileRows), 0);
    const int32_t wrap = p.columns << kFraction;
    const int skyRows = p.rows / 2;
    const int turn = c.skyTurn >> kFraction;
    // Texel columns [first, last] (unwrapped) of rows [top, bottom].
    auto want = [&](int first, int last, int top, int bottom) {
        auto tileOf = [](int x) {  // rounded down
            return x >= 0 ? x / Panorama::kTile : -((-x + Panorama::kTile - 1) / Panorama::kTile);
        };
        // Columns are a power of two: whole tiles around, or one tile.
        const int t0 = tileOf(first), count = std::min(tileOf(last) - t0 + 1, p.tileColumns);
        for (int ty = std::max(top, 0) / Panorama::kTile;
             ty <= std::min(bottom, p.rows - 1) / Panorama::kTile; ++ty)
            for (int k = 0; k < count; ++k)
                c.wanted[size_t(ty) * size_t(p.tileColumns) +
                         size_t(((t0 + k) % p.tileColumns + p.tileColumns) % p.tileColumns)] = 1;
    };
    // The tiles cell (i, j) of `g` reads; `exact`: its rays are each worked out.
    auto cell = [&](const Cache::Grid& g, int i, int j, bool exact) {
        const size_t at = g.at(i, j);
        const int32_t u0 = g.u[at];
        int32_t uMin = u0, uMax = u0, vMin = g.v[at], vMax = vMin;
        for (const size_t k : {at + 1, at + size_t(g.columns), at + size_t(g.columns) + 1}) {
            const int32_t d = g.u[k] - u0;
            const int32_t u = d > wrap / 2 ? g.u[k] - wrap : d < -wrap / 2 ? g.u[k] + wrap : g.u[k];
            uMin = std::min(uMin, u);
            uMax = std::max(uMax, u);
            vMin = std::min(vMin, g.v[k]);
            vMax = std::max(vMax, g.v[k]);
        }
        const int top = (vMin >> kFraction) - 1, bottom = (vMax >> kFraction) + 2;
        if (exact) {
            // Any azimuth, and up to the pole.
            if (vMin < (skyRows << kFraction))
                want(0, p.columns - 1, 0, bottom);
            else
                want(0, p.columns - 1, top, p.rows - 1);
            return;
        }
        const int first = (uMin >> kFraction) - 1, last = (uMax >> kFraction) + 2;
        if (top < skyRows) want(first + turn, last + turn + 1, top, std::min(bottom, skyRows - 1));
        if (bottom >= skyRows) want(first, last, std::max(top, skyRows), bottom);
    };
    const Cache::Grid &coarse = c.coarse, &fine = c.fine;
    constexpr int split = kCell / kFineCell;
    for (int j = 0; j + 1 < coarse.rows; ++j)
        for (int i = 0; i + 1 < coarse.columns; ++i) {
            if (!coarse.isMarked(i, j)) {
                cell(coarse, i, j, false);
                continue;
            }
            for (int fj = j * split; fj < std::min((j + 1) * split, fine.rows - 1); ++fj)
                for (int fi = i * split; fi < std::min((i + 1) * split, fine.columns - 1); ++fi)
                    cell(fine, fi, fj, fine.isMarked(fi, fj));
        }
    p.Make(c.wanted);
}

void SyntheticCamera::PrepareFor(const Quaternion& attitude) const {
    if (!cache_) cache_ = std::make_unique<Cache>();
    if (!cache_->valid || !(cache_->attitude == attitude)) Prepare(attitude);
    MakeTiles();
}

void SyntheticCamera::Draw(int first, int last) const {
    const Cache& c = *cache_;
    const Panorama& p = *c.panorama;
    const uint32_t* texels = p.texels();
    const int32_t skyTurn = c.skyTurn;
    const int skyRows = p.rows / 2;  // the rows above the horizon
    const uint32_t mask = uint32_t(p.columns - 1);
    const int32_t wrap = p.columns << kFraction;
    constexpr size_t rowTexels = Panorama::kRowTexels;
    auto at = Panorama::At;
    auto sample = [&](int32_t u, int32_t v) {
        const int row = v >> kFraction;
        const int32_t ua = u + (row < skyRows ? skyTurn : 0);
        const int32_t ub = u + (row + 1 < skyRows ? skyTurn : 0);
        const uint32_t* a = texels + at(uint32_t(ua >> kFraction) & mask, row);
        // The row below, at the same column but where it straddles the horizon.
        const uint32_t* b =
            ua == ub ? a + rowTexels : texels + at(uint32_t(ub >> kFraction) & mask, row + 1);
        return Bilinear(a, uint32_t(ua >> 8) & 255, b, uint32_t(ub >> 8) & 255,
                        uint32_t(v >> 8) & 255);
    };
    // Pixels [x0, x1) of row y of the small picture, in cell (i, j) of `g`, `ty` rows below
    // its top corners; `exact`: each ray worked out.
    auto cell = [&](const Cache::Grid& g, int i, int j, int64_t ty, int y, int x0, int x1,
                    uint32_t* out, bool exact) {
        const int size = g.size;
        const int32_t* u0 = &g.u[g.at(0, j)];
        const int32_t* v0 = &g.v[g.at(0, j)];
        const int32_t* u1 = u0 + g.columns;
        const int32_t* v1 = v0 + g.columns;
        if (exact) {
            for (int x = x0; x < x1; ++x) {
                const Ray r =
                    Look(c.first + c.stepX * float(x) + c.stepY * float(y), p.columns, p.rows);
                out[x] = sample(r.u, r.v);
            }
            return;
        }
        // The corners' azimuths taken the short way round from the first.
        auto near = [&](int32_t u) {
            const int32_t d = u - u0[i];
            return d > wrap / 2 ? u - wrap : d < -wrap / 2 ? u + wrap : u;
        };
        const int64_t a = u0[i], b = near(u0[i + 1]), cc = near(u1[i]), d = near(u1[i + 1]);
        const int64_t left = a + (cc - a) * ty / size, right = b + (d - b) * ty / size;
        const int64_t top = v0[i] + (int64_t(v1[i]) - v0[i]) * ty / size;
        const int64_t bottom = v0[i + 1] + (int64_t(v1[i + 1]) - v0[i + 1]) * ty / size;
        int32_t u = int32_t(left), v = int32_t(top);
        const int32_t du = int32_t((right - left) / size), dv = int32_t((bottom - top) / size);
        const int32_t vLast = v + dv * (x1 - x0 - 1);
        const int rowLow = std::min(v, vLast) >> kFraction;
        const int rowHigh = std::max(v, vLast) >> kFraction;
        if (rowHigh + 1 < skyRows || rowLow >= skyRows) {
            // Every texel pair read is on one side of the horizon: one turn for all, and the
            // row below is the next one of the strip (what sample() does, lighter).
            DrawRun(texels, mask, u + (rowLow < skyRows ? skyTurn : 0), v, du, dv, x1 - x0,
                    out + x0);
            return;
        }
        for (int x = x0; x < x1; ++x, u += du, v += dv) out[x] = sample(u, v);
    };
    const Cache::Grid &coarse = c.coarse, &fine = c.fine;
    constexpr int split = kCell / kFineCell;
    const int width = c.small.cols;
    for (int y = first; y < last; ++y) {
        uint32_t* out = reinterpret_cast<uint32_t*>(c.small.data + c.small.step[0] * size_t(y));
        const int j = y / kCell, fj = y / kFineCell;
        for (int i = 0; i + 1 < coarse.columns; ++i) {
            const int x0 = i * kCell, x1 = std::min(x0 + kCell, width);
            if (!coarse.isMarked(i, j)) {
                cell(coarse, i, j, y - j * kCell, y, x0, x1, out, false);
                continue;
            }
            for (int fi = i * split; fi < (i + 1) * split && fi * kFineCell < x1; ++fi)
                cell(fine, fi, fj, y - fj * kFineCell, y, fi * kFineCell,
                     std::min((fi + 1) * kFineCell, x1), out, fine.isMarked(fi, fj));
        }
    }
}

void SyntheticCamera::Render(const Quaternion& attitude, long long frame, cv::Mat& out) const {
    Render(attitude, frame).copyTo(out);
}

const cv::Mat& SyntheticCamera::Render(const Quaternion& attitude, long long frame) const {
    const cv::Mat& small = RenderHalfSize(attitude, frame);
    Cache& c = *cache_;
    // As for the small picture: a header still held elsewhere keeps its picture.
    if (c.full.u && c.full.u->refcount > 1) c.full = cv::Mat();
    c.full.create(height_, width_, CV_8UC4);
    ScaleUpHalfSize(small, c.full, 0, height_, c.scaleRow);
    return c.full;
}

const cv::Mat& SyntheticCamera::RenderHalfSize(const Quaternion& attitude, long long frame) const {
    if (!cache_) cache_ = std::make_unique<Cache>();
    Cache& c = *cache_;
    // A header of the last picture still held elsewhere keeps that picture: the new one
    // goes into a buffer of its own.
    if (c.small.u && c.small.u->refcount > 1) {
        c.small = cv::Mat();
        c.shown = false;
    }
    if (!c.valid || !(c.attitude == attitude)) Prepare(attitude);
    c.small.create(HalfSide(height_), HalfSide(width_), CV_8UC4);
    // This frame's turn of the sky (whole frames of it, in fixed point: the same frame
    // always turns it alike) for the rows above the horizon; the ground stays.
    const Panorama& p = *c.panorama;
    const int64_t wrap = int64_t(p.columns) << kFraction;
    const int64_t step =
        std::llround(double(kCloudTurnPerFrame) * double(p.columns) / (2 * double(kPi)) * kOne);
    c.skyTurn = int32_t(((frame % wrap) * step % wrap + wrap) % wrap);
    MakeTiles();
    // On this thread: a few milliseconds at most, and waking other threads for them costs
    // more processor time than it saves. While the phone holds still, only the clouds move:
    // the rows that read the sky.
    if (c.shown) {
        Draw(c.skyFirst, c.skyLast);
    } else {
        Draw(0, c.small.rows);
        c.shown = true;
    }
    return c.small;
}

}  // namespace engine

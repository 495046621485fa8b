#include "engine/render/stratovolcano.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace engine {
namespace {

/// The grid of parts over the mountain seen from above: some 2.4 km a cell.
constexpr int kPartCells = 16;

constexpr double kTau = 6.283185307179586;

double Smooth(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

/// Gradient noise in three dimensions, about -1..1, from an integer hash (the same values on
/// every platform, unlike the standard library's distributions).
class Noise {
public:
    explicit Noise(uint32_t seed) : seed_(seed) {}

    double operator()(double x, double y, double z) const {
        const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
        const int ix = int(fx), iy = int(fy), iz = int(fz);
        const double dx = x - fx, dy = y - fy, dz = z - fz;
        const double u = Fade(dx), v = Fade(dy), w = Fade(dz);
        auto g = [&](int i, int j, int k) {
            return Gradient(Hash(ix + i, iy + j, iz + k), dx - i, dy - j, dz - k);
        };
        const double x00 = Mix(g(0, 0, 0), g(1, 0, 0), u), x10 = Mix(g(0, 1, 0), g(1, 1, 0), u);
        const double x01 = Mix(g(0, 0, 1), g(1, 0, 1), u), x11 = Mix(g(0, 1, 1), g(1, 1, 1), u);
        return Mix(Mix(x00, x10, v), Mix(x01, x11, v), w);
    }

    /// Octaves of halving size and weight, normalised to about -1..1.
    double Fbm(double x, double y, double z, int octaves) const {
        double sum = 0, weight = 1, total = 0, scale = 1;
        for (int o = 0; o < octaves; ++o) {
            sum += weight * (*this)(x * scale, y * scale, z * scale + o * 17.3);
            total += weight;
            weight *= 0.5;
            scale *= 2.03;
        }
        return sum / total;
    }

private:
    static double Fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }
    static double Mix(double a, double b, double t) { return a + (b - a) * t; }
    uint32_t Hash(int x, int y, int z) const {
        uint32_t h = seed_ ^ (uint32_t(x) * 0x8da6b343u) ^ (uint32_t(y) * 0xd8163841u) ^
                     (uint32_t(z) * 0xcb1ab31fu);
        h = (h ^ (h >> 16)) * 0x7feb352du;
        h = (h ^ (h >> 15)) * 0x846ca68bu;
        return h ^ (h >> 16);
    }
    static double Gradient(uint32_t hash, double x, double y, double z) {
        const uint32_t h = hash & 15;
        const double u = h < 8 ? x : y;
        const double v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
        return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
    }

    uint32_t seed_;
};

struct Sample {
    double height = 0;
    double gully = 0;   // 0..1
    double snow = 0;    // 0..1
    double forest = 0;  // 0..1
};

/// The mountain as a function of the angle around the crater's centre (0 towards +x, pi/2
/// towards +z) and the distance from it.
class Shape {
public:
    explicit Shape(const StratovolcanoSettings& s) : s_(s), noise_(s.seed) {}

    /// The foot's distance from the centre at angle `a`.
    double FootRadius(double a) const {
        const double c = std::cos(a), d = std::sin(a);
        return s_.baseRadius * (1 + 0.045 * std::sin(a + 0.9) + 0.025 * std::sin(2 * a + 2.1) +
                                0.05 * noise_.Fbm(c * 1.4, d * 1.4, 11.5, 3));
    }
    /// The crater rim's distance from the centre.
    double RimRadius(double a) const {
        return s_.craterRadius *
               (1 + 0.14 * noise_.Fbm(std::cos(a) * 1.7, std::sin(a) * 1.7, 3.7, 2));
    }

    Sample At(double a, double r, double rim, double foot) const {
        const double c = std::cos(a), d = std::sin(a);
        const double x = r * c, z = r * d;
        // The rim dips on the side away from its highest point, and wanders a little.
        const double rimHeight = s_.height - 0.012 * s_.height * (0.5 - 0.5 * std::cos(a - 1.9)) -
                                 0.006 * s_.height * (1 + noise_(c * 2.5, d * 2.5, 5.1));
        Sample out;
        if (r <= rim) {
            const double u = r / rim;
            out.height = rimHeight - s_.craterDepth * std::pow(1 - u * u, 1.3) +
                         4 * noise_(x / 90, z / 90, 2.2);
            out.gully = 0;
            out.snow = SnowNoise(c, d, r);
            out.forest = 0.5;
            return out;
        }
        // 0 at the rim, 1 at the foot.
        const double t = std::clamp((r - rim) / (foot - rim), 0.0, 1.0);
        const double left = 1 - t;
        // Concave: steep under the rim, a long gentle apron at the foot.
        double h = rimHeight * (0.74 * std::pow(left, 1.55) + 0.26 * std::pow(left, 9.0));

        // Gullies: the zero lines of noise stretched along the radius converge on the summit
        // like the drainage of a real cone; three sizes, the small ones shallow.
        const double gullyReach = Smooth(0.0, 0.04, t) * (1 - Smooth(0.3, 0.8, t));
        struct Size {
            double around, along, width, depth;
        };
        static constexpr Size kSizes[] = {
            {7, 2600, 0.22, 95}, {17, 1500, 0.18, 45}, {38, 800, 0.15, 18}};
        double channel = 0, cut = 0;
        for (int k = 0; k < 3; ++k) {
            const Size& g = kSizes[k];
            const double n = noise_(c * g.around, d * g.around, r / g.along + 31.7 * (k + 1));
            // V-shaped: sharp floors, broad ridges between.
            const double v = std::pow(std::clamp(1 - std::fabs(n) / g.width, 0.0, 1.0), 1.6);
            cut += g.depth * v;
            channel = std::max(channel, v * (k == 0 ? 1.0 : 0.8));
        }
        // One deep gorge on the side the viewer faces, left of the summit.
        const double gorgeAngle = -kTau / 4 - 0.33;
        const double da = std::remainder(a - gorgeAngle, kTau);
        const double gorge = std::exp(-da * da / (2 * 0.035 * 0.035)) * Smooth(0.005, 0.03, t) *
                             (1 - Smooth(0.25, 0.55, t));
        cut += 210 * gorge;
        channel = std::max(channel, gorge);
        h -= cut * gullyReach;
        out.gully =
            std::clamp(channel * Smooth(0.0, 0.03, t) * (1 - Smooth(0.45, 0.85, t)), 0.0, 1.0);

        // Lava lobes on the lower flanks.
        const double lobes = std::max(0.0, noise_(c * 11, d * 11, r / 3800 + 8.8));
        h += 45 * lobes * Smooth(0.15, 0.35, t) * (1 - Smooth(0.75, 1.0, t));

        // A shoulder on the right of the summit as the viewer sees it, slightly behind.
        const double sx = 7600 * std::cos(0.22), sz = 7600 * std::sin(0.22);
        const double ds2 = (x - sx) * (x - sx) + (z - sz) * (z - sz);
        h += 300 * std::exp(-ds2 / (2 * 1900.0 * 1900.0));

        // Roughness everywhere but at the very foot.
        const double rough =
            24 * noise_.Fbm(x / 1800, z / 1800, 0.5, 3) + 4 * noise_.Fbm(x / 260, z / 260, 9.5, 2);
        // Rockier under the rim, where the mesh is finest.
        const double crags =
            12 * noise_.Fbm(x / 420, z / 420, 13.1, 2) * (1 - Smooth(0.1, 0.35, t));
        h += rough * (1 - Smooth(0.85, 1.0, t)) + crags;

        out.height = t >= 1 ? 0.0 : std::max(h, 0.0);
        out.snow = SnowNoise(c, d, r);
        out.forest = std::clamp(0.5 + 0.6 * noise_.Fbm(x / 1100, z / 1100, 4.4, 3), 0.0, 1.0);
        return out;
    }

private:
    double SnowNoise(double c, double d, double r) const {
        // Long tongues down the slope (stretched along the radius) and a slower swell.
        const double tongues = noise_.Fbm(c * 14, d * 14, r / 1800 + 60.5, 3);
        const double swell = noise_.Fbm(c * 2.2, d * 2.2, r / 5000 + 70.1, 2);
        return std::clamp(0.5 + 0.45 * tongues + 0.35 * swell, 0.0, 1.0);
    }

    const StratovolcanoSettings& s_;
    Noise noise_;
};

uint8_t Channel(double v) {
    return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

/// The ring and segment grid of the mesh: vertex 0 the crater's centre, then `around`
/// vertices a ring, rings 1 to `rings` outwards.
struct Grid {
    int rings = 0, around = 0;
    int Vertex(int ring, int segment) const { return 1 + (ring - 1) * around + segment % around; }
};

/// A level of detail over the grid's own vertices: every `step`th segment and ring, with the
/// crater's rim (`rimRing`) and the foot always kept, so the outline and the summit stay
/// where the full mesh has them. Its error is the largest height of a full vertex above or
/// below the level's surface.
MeshLevel CoarseLevel(const Grid& grid, int rimRing, int step, const std::vector<Vector3>& v) {
    std::vector<int> kept;
    for (int i = step; i < grid.rings; i += step) kept.push_back(i);
    kept.push_back(rimRing);
    kept.push_back(grid.rings);
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());

    MeshLevel level;
    for (int j = 0; j < grid.around; j += step)
        level.triangles.insert(level.triangles.end(),
                               {0, grid.Vertex(kept[0], j), grid.Vertex(kept[0], j + step)});
    for (size_t k = 0; k + 1 < kept.size(); ++k) {
        for (int j = 0; j < grid.around; j += step) {
            const int a = grid.Vertex(kept[k], j), b = grid.Vertex(kept[k + 1], j),
                      c = grid.Vertex(kept[k + 1], j + step), d = grid.Vertex(kept[k], j + step);
            level.triangles.insert(level.triangles.end(), {a, b, c, a, c, d});
        }
    }

    // The height of the level's surface under a point: the triangle of its cell that holds it
    // (seen from above), or the one it lies nearest to where the rings curve outside both.
    auto heightUnder = [&](const Vector3& p, std::initializer_list<std::array<int, 3>> cell) {
        double best = -1e30, height = p.y;
        for (const auto& t : cell) {
            const Vector3 &a = v[size_t(t[0])], &b = v[size_t(t[1])], &c = v[size_t(t[2])];
            const double det = double(b.x - a.x) * (c.z - a.z) - double(c.x - a.x) * (b.z - a.z);
            if (std::fabs(det) < 1e-9) continue;
            const double wb =
                (double(p.x - a.x) * (c.z - a.z) - double(c.x - a.x) * (p.z - a.z)) / det;
            const double wc =
                (double(b.x - a.x) * (p.z - a.z) - double(p.x - a.x) * (b.z - a.z)) / det;
            const double wa = 1 - wb - wc, inside = std::min({wa, wb, wc});
            if (inside > best) {
                best = inside;
                height = wa * a.y + wb * b.y + wc * c.y;
            }
        }
        return height;
    };
    double error = 0;
    size_t k = 0;
    for (int i = 1; i <= grid.rings; ++i) {
        while (k < kept.size() && kept[k] < i) ++k;  // kept[k] is the first kept ring >= i
        for (int j = 0; j < grid.around; ++j) {
            const Vector3& p = v[size_t(grid.Vertex(i, j))];
            const int j0 = j / step * step, j1 = j0 + step;
            double h;
            if (k == 0) {
                h = heightUnder(p, {{0, grid.Vertex(kept[0], j0), grid.Vertex(kept[0], j1)}});
            } else {
                const int a = grid.Vertex(kept[k - 1], j0), b = grid.Vertex(kept[k], j0),
                          c = grid.Vertex(kept[k], j1), d = grid.Vertex(kept[k - 1], j1);
                h = heightUnder(p, {{a, b, c}, {a, c, d}});
            }
            error = std::max(error, std::fabs(p.y - h));
        }
    }
    level.error = float(error);
    return level;
}

}  // namespace

Mesh BuildStratovolcano(const StratovolcanoSettings& settings) {
    StratovolcanoSettings s = settings;
    s.rings = std::clamp(s.rings, 4, 2000);
    s.segments = std::clamp(s.segments, 8, 4096);
    const Shape shape(s);
    // Rings: a few across the crater floor, the rest from the rim to the foot, closer
    // together near the rim where the slope changes fastest.
    const int craterRings = std::max(2, s.rings / 15);
    const int flankRings = s.rings - craterRings;
    const int around = s.segments;

    std::vector<Vector3> vertices;
    std::vector<Color32> colours;
    vertices.reserve(size_t(s.rings) * size_t(around) + 1);
    colours.reserve(vertices.capacity());
    const Sample centre = shape.At(0, 0, shape.RimRadius(0), shape.FootRadius(0));
    vertices.push_back({0, float(centre.height), 0});
    colours.push_back({0, Channel(centre.snow), Channel(centre.forest), 255});
    std::vector<double> rims(static_cast<size_t>(around)), feet(static_cast<size_t>(around));
    for (int j = 0; j < around; ++j) {
        rims[size_t(j)] = shape.RimRadius(kTau * j / around);
        feet[size_t(j)] = shape.FootRadius(kTau * j / around);
    }
    for (int i = 1; i <= s.rings; ++i) {
        for (int j = 0; j < around; ++j) {
            const double a = kTau * j / around;
            const double rim = rims[size_t(j)], foot = feet[size_t(j)];
            double r;
            if (i <= craterRings) {
                r = rim * double(i) / craterRings;
            } else {
                const double u = double(i - craterRings) / flankRings;
                r = rim + (foot - rim) * std::pow(u, 1.8);
            }
            const Sample p = shape.At(a, r, rim, foot);
            vertices.push_back({float(r * std::cos(a)), float(p.height), float(r * std::sin(a))});
            colours.push_back({Channel(p.gully), Channel(p.snow), Channel(p.forest), 255});
        }
    }

    // Exactly the height asked for at the highest point of the rim; the foot's nearest
    // point towards -z at z = 0.
    float top = 0, nearest = 0;
    for (const Vector3& v : vertices) {
        top = std::max(top, v.y);
        nearest = std::min(nearest, v.z);
    }
    const float lift = top > 0 ? s.height / top : 1.0f;
    for (Vector3& v : vertices) {
        v.y *= lift;
        v.z -= nearest;
    }

    // Counter-clockwise seen from above: outward along the radius, then on around.
    std::vector<int> triangles;
    triangles.reserve(size_t(around) * size_t(s.rings) * 6);
    auto ring = [around](int i, int j) { return 1 + (i - 1) * around + (j % around); };
    for (int j = 0; j < around; ++j)
        triangles.insert(triangles.end(), {0, ring(1, j), ring(1, j + 1)});
    for (int i = 1; i < s.rings; ++i) {
        for (int j = 0; j < around; ++j) {
            const int a = ring(i, j), b = ring(i + 1, j), c = ring(i + 1, j + 1),
                      d = ring(i, j + 1);
            triangles.insert(triangles.end(), {a, b, c, a, c, d});
        }
    }

    Mesh mesh("Stratovolcano");
    mesh.SetVertices(std::move(vertices));
    mesh.SetColors32(std::move(colours));
    mesh.SetTriangles(std::move(triangles));
    mesh.RecalculateNormals();
    // Coarser levels over the same vertices and normals (the light falls as on the full
    // mesh), for the mountain seen small.
    const Grid grid{s.rings, around};
    std::vector<MeshLevel> levels;
    for (int step = 2; step <= 8; step *= 2) {
        if (around % step != 0 || s.rings < 2 * step) break;
        levels.push_back(CoarseLevel(grid, craterRings, step, mesh.vertices()));
    }
    mesh.SetLevels(std::move(levels));
    // Close by, much of the mountain lies outside the view or faces away from it (its far
    // side): parts of it are left out whole.
    mesh.SplitIntoParts(kPartCells);
    return mesh;
}

}  // namespace engine

// The mountain asset's shape, checked on the mesh the scene loads: real proportions, a
// crater, concave flanks, an irregular cone; and the generator descriptions' errors.
#include "engine/render/stratovolcano.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/core/resources.h"
#include "engine/render/procedural_mesh.h"
#include "engine/render/render_assets.h"

namespace engine {
namespace {

class MountainAssetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterRenderAssetLoaders();
        Resources::SetRoot(OSTRELLE_SOURCE_ASSETS);
        std::string error;
        mesh_ = Resources::Load<Mesh>("models/Mountain", &error);
        ASSERT_TRUE(mesh_) << error;
        // The summit cone's middle (the mean place of everything above 85 % of the height)
        // and the crater floor there: the lowest point within 200 m of it.
        const auto& v = mesh_->vertices();
        top_ = *std::max_element(v.begin(), v.end(),
                                 [](const Vector3& a, const Vector3& c) { return a.y < c.y; });
        double x = 0, z = 0;
        int n = 0;
        for (const Vector3& p : v)
            if (p.y > 0.85f * top_.y) x += p.x, z += p.z, ++n;
        x /= n, z /= n;
        centre_ = top_;
        for (const Vector3& p : v)
            if (std::hypot(p.x - x, p.z - z) < 200 && p.y < centre_.y) centre_ = p;
    }
    static void TearDownTestSuite() {
        mesh_.reset();
        Resources::Clear();
    }

    static float Radius(const Vector3& v) { return std::hypot(v.x - centre_.x, v.z - centre_.z); }

    static inline std::shared_ptr<Mesh> mesh_;
    static inline Vector3 top_, centre_;
};

TEST_F(MountainAssetTest, HasTheProportionsOfARealStratovolcano) {
    const Bounds& b = mesh_->bounds();
    EXPECT_NEAR(b.min().y, 0, 1e-3) << "the base";
    EXPECT_NEAR(b.max().y, 3720, 0.5) << "the highest point of the rim";
    const float width = b.max().x - b.min().x, depth = b.max().z - b.min().z;
    EXPECT_GT(width / b.max().y, 9);
    EXPECT_LT(width / b.max().y, 11.5);
    EXPECT_NEAR(depth / width, 1, 0.1) << "round, give or take";
    // The origin is the foot on the viewer's side: the mountain stands beyond it, the
    // crater straight ahead.
    EXPECT_NEAR(b.min().z, 0, 1e-3);
    EXPECT_NEAR(centre_.x, 0, 50);
    EXPECT_NEAR(centre_.z, b.center.z, 0.05f * depth);
}

TEST_F(MountainAssetTest, HasASummitCrater) {
    // The floor lies a couple of hundred metres below the highest point of the rim, which
    // stands some hundreds of metres from the floor's middle.
    EXPECT_GT(top_.y - centre_.y, 150);
    EXPECT_LT(top_.y - centre_.y, 350);
    EXPECT_GT(Radius(top_), 250);
    EXPECT_LT(Radius(top_), 500);
    // The rim goes all round: every way out of the crater climbs before it falls.
    for (int k = 0; k < 8; ++k) {
        const float a = float(k) * kPi / 4;
        float highest = -1;
        for (const Vector3& p : mesh_->vertices()) {
            const float dx = p.x - centre_.x, dz = p.z - centre_.z;
            const float r = std::hypot(dx, dz);
            if (r < 100 || r > 1500) continue;
            if (std::fabs(std::remainder(std::atan2(dz, dx) - a, 2 * kPi)) > 0.05f) continue;
            highest = std::max(highest, p.y);
        }
        EXPECT_GT(highest - centre_.y, 100) << "towards " << a;
    }
}

TEST_F(MountainAssetTest, FlanksAreConcaveAndIrregular) {
    // Mean height of the vertices in rings at a given distance from the crater's centre.
    auto ring = [](float radius, float* spread = nullptr) {
        double sum = 0, sum2 = 0;
        int n = 0;
        for (const Vector3& v : mesh_->vertices()) {
            if (std::fabs(Radius(v) - radius) > 150) continue;
            sum += v.y;
            sum2 += double(v.y) * v.y;
            ++n;
        }
        const double mean = sum / n;
        if (spread) *spread = float(std::sqrt(std::max(sum2 / n - mean * mean, 0.0)));
        return float(mean);
    };
    // Slope over successive 3 km steps from the rim out: steepest at the top.
    float previous = 1e9f;
    for (float r = 1000; r < 16000; r += 3000) {
        const float slope = (ring(r) - ring(r + 3000)) / 3000;
        SCOPED_TRACE(r);
        EXPECT_LT(slope, previous);
        EXPECT_GT(slope, 0);
        previous = slope;
    }
    EXPECT_GT((ring(1000) - ring(2000)) / 1000, 0.45f) << "over 24 degrees under the summit";
    EXPECT_LT((ring(15000) - ring(17000)) / 2000, 0.1f) << "a gentle foot";
    // Not a perfect cone: gullies and ridges score the flanks, the shoulder and the
    // wandering foot show around each ring.
    float spread = 0;
    ring(3000, &spread);
    EXPECT_GT(spread, 30);
    ring(8000, &spread);
    EXPECT_GT(spread, 60);
}

TEST_F(MountainAssetTest, FacesPointUp) {
    for (const Vector3& n : mesh_->normals()) ASSERT_GT(n.y, 0) << "a face points down";
    EXPECT_EQ(mesh_->colors32().size(), mesh_->vertices().size()) << "the shader's attributes";
}

// The levels drawn in place of the full mesh seen small: each a quarter of the one before or
// fewer, the coarsest a few thousand triangles, and each error a true bound: no vertex of
// the full mesh stands farther above or below the level's surface (checked here by a ray
// cast down onto the level's triangles), while the error is not so loose that a level is
// never used (within 1.5x of what the ray casts find).
TEST_F(MountainAssetTest, LevelsOfDetailBoundTheirDistanceFromTheFullSurface) {
    const auto& levels = mesh_->levels();
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_LT(levels.back().triangles.size() / 3, 3000u);
    size_t previous = mesh_->triangles().size();
    float previousError = 0;
    const auto& v = mesh_->vertices();
    for (const MeshLevel& level : levels) {
        EXPECT_LT(level.triangles.size(), previous / 3);
        EXPECT_GT(level.error, previousError);
        previous = level.triangles.size();
        previousError = level.error;
        // Vertical rays through every 7th vertex onto the level's triangles.
        double found = 0;
        for (size_t i = 0; i < v.size(); i += 7) {
            const Vector3& p = v[i];
            for (size_t t = 0; t + 2 < level.triangles.size(); t += 3) {
                const Vector3 &a = v[size_t(level.triangles[t])],
                              &b = v[size_t(level.triangles[t + 1])],
                              &c = v[size_t(level.triangles[t + 2])];
                const double det =
                    double(b.x - a.x) * (c.z - a.z) - double(c.x - a.x) * (b.z - a.z);
                if (std::fabs(det) < 1e-6) continue;
                const double wb =
                    (double(p.x - a.x) * (c.z - a.z) - double(c.x - a.x) * (p.z - a.z)) / det;
                const double wc =
                    (double(b.x - a.x) * (p.z - a.z) - double(p.x - a.x) * (b.z - a.z)) / det;
                if (wb < -1e-6 || wc < -1e-6 || wb + wc > 1 + 1e-6) continue;
                const double h = (1 - wb - wc) * a.y + wb * b.y + wc * c.y;
                found = std::max(found, std::fabs(p.y - h));
                break;
            }
        }
        EXPECT_LE(found, level.error + 1e-3);
        EXPECT_GT(found * 1.5, level.error);
        std::printf("level: %zu triangles, error %.1f m (ray casts %.1f m)\n",
                    level.triangles.size() / 3, level.error, found);
    }
}

// The level a mesh draws: the coarsest whose error fits, ranges after the triangles.
TEST(MeshLevels, TheCoarsestLevelWithinTheErrorIsChosenAndLiesAfterTheOthers) {
    Mesh mesh = Mesh::Plane(1, 1, 2);
    ASSERT_TRUE(mesh.SetLevels({{{0, 2, 8, 0, 8, 6}, 0.5f}, {{0, 8, 6}, 2}}));
    EXPECT_EQ(mesh.LevelFor(0.1f), 0);
    EXPECT_EQ(mesh.LevelFor(0.5f), 1);
    EXPECT_EQ(mesh.LevelFor(5), 2);
    int start = -1, count = -1;
    mesh.LevelRange(2, start, count);
    EXPECT_EQ(start, int(mesh.triangles().size()) + 6);
    EXPECT_EQ(count, 3);
    mesh.LevelRange(0, start, count);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(count, int(mesh.triangles().size()));
    // Levels describe these vertices: new ones forget them, and bad ones are refused.
    EXPECT_FALSE(mesh.SetLevels({{{0, 2}, 1}}));
    EXPECT_FALSE(mesh.SetLevels({{{0, 2, 99}, 1}}));
    EXPECT_EQ(mesh.levels().size(), 2u);
    mesh.SetVertices(mesh.vertices());
    EXPECT_TRUE(mesh.levels().empty());
}

TEST(Stratovolcano, IsTheSameForASeedAndDiffersForAnother) {
    StratovolcanoSettings s;
    s.rings = 30;
    s.segments = 60;
    const Mesh a = BuildStratovolcano(s), b = BuildStratovolcano(s);
    EXPECT_EQ(a.vertices(), b.vertices());
    s.seed = 8;
    EXPECT_NE(BuildStratovolcano(s).vertices(), a.vertices());
}

struct DescriptionCase {
    const char* json;
    const char* error;  // empty: valid
};

TEST(ProceduralMesh, DescriptionsAreCheckedKeyByKey) {
    const DescriptionCase cases[] = {
        {R"({"generator": "quad", "width": 2, "height": 3})", ""},
        {R"({"generator": "plane", "segments": 4})", ""},
        {R"({"generator": "stratovolcano", "rings": 20, "segments": 40})", ""},
        {"[1, 2]", "expected an object"},
        {"{",
         "line 1, column 2: not valid JSON: syntax error while parsing object key - unexpected end "
         "of input; expected string literal"},
        {R"({"width": 1})", "generator: expected quad, plane or stratovolcano"},
        {R"({"generator": "cube"})",
         "generator: unknown generator 'cube' (quad, plane or stratovolcano)"},
        {R"({"generator": "quad", "depth": 1})", "depth: unknown setting"},
        {R"({"generator": "quad", "width": -1})",
         "width: expected a number from 0.000001 to 1000000000"},
        {R"({"generator": "plane", "segments": 2.5})",
         "segments: expected a whole number from 1 to 255"},
        {R"({"generator": "stratovolcano", "height": "high"})",
         "height: expected a number from 0.001 to 10000000"},
        {R"({"generator": "stratovolcano", "craterRadius": 6000})",
         "craterRadius: must be at most a quarter of baseRadius"},
        {R"({"generator": "stratovolcano", "craterDepth": 2000})",
         "craterDepth: must be at most half of height"},
        {R"({"generator": "stratovolcano", "rings": 2000, "segments": 4096})",
         "rings: rings times segments must be at most 4194304"},
    };
    for (const DescriptionCase& c : cases) {
        SCOPED_TRACE(c.json);
        std::string error;
        const auto mesh = ProceduralMesh::FromJson(c.json, &error);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(mesh.has_value(), std::string(c.error).empty());
    }
    const auto quad = ProceduralMesh::FromJson(R"({"generator": "quad", "width": 2, "height": 3})");
    EXPECT_EQ(quad->vertices(), Mesh::Quad(2, 3).vertices());
}

TEST(ProceduralMesh, ABrokenDescriptionFileIsALoadErrorNamingIt) {
    RegisterRenderAssetLoaders();
    Resources::SetRoot(OSTRELLE_TEST_FIXTURES "/mountain");
    std::string error;
    EXPECT_FALSE(Resources::Load<Mesh>("Broken", &error));
    EXPECT_EQ(error, OSTRELLE_TEST_FIXTURES
              "/mountain/Broken.mesh.json: segments: expected a "
              "whole number from 8 to 4096");
    Resources::Clear();
    Resources::SetRoot(OSTRELLE_SOURCE_ASSETS);
}

}  // namespace
}  // namespace engine

// A mesh split into parts, and the parts a mesh renderer leaves out: those outside the view
// (however far its shader may sink them) and those whose every face is turned away.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "tests/support/test_host.h"

namespace {

using engine::Mesh;
using engine::Vector3;

using Triangles = std::vector<std::array<int, 3>>;

Triangles Sorted(const std::vector<int>& indices) {
    Triangles out;
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
        out.push_back({indices[i], indices[i + 1], indices[i + 2]});
    std::sort(out.begin(), out.end());
    return out;
}

/// A 100 x 100 grid of 20 x 20 cells in the x/z plane facing up, with a coarser level
/// (every other triangle, too coarse to be drawn in these views), split 4 x 4.
Mesh SplitGrid() {
    Mesh mesh = Mesh::Plane(100, 100, 20);
    std::vector<int> coarse;
    for (size_t i = 0; i < mesh.triangles().size(); i += 6)
        coarse.insert(coarse.end(), mesh.triangles().begin() + long(i),
                      mesh.triangles().begin() + long(i) + 3);
    EXPECT_TRUE(mesh.SetLevels({{coarse, 1e6f}}));
    mesh.SplitIntoParts(4);
    return mesh;
}

TEST(MeshParts, EachLevelKeepsItsTrianglesInPartsThatTileItsIndices) {
    const Mesh unsplit = Mesh::Plane(100, 100, 20);
    const Mesh mesh = SplitGrid();
    EXPECT_EQ(Sorted(mesh.triangles()), Sorted(unsplit.triangles()));
    for (int level = 0; level <= 1; ++level) {
        SCOPED_TRACE(level);
        const std::vector<int>& triangles =
            level == 0 ? mesh.triangles() : mesh.levels()[0].triangles;
        int start = 0, count = 0;
        mesh.LevelRange(level, start, count);
        const auto parts = mesh.parts(level);
        ASSERT_GT(parts.size(), 4u);
        ASSERT_LE(parts.size(), 16u);
        int at = start;
        for (const engine::MeshPart& part : parts) {
            EXPECT_EQ(part.start, at);
            at += part.count;
            // A cell is a quarter of the grid a side: its triangles lie within 25 m and one
            // cell of the grid (5 m) of each other.
            EXPECT_LE(part.bounds.extents.x, 12.5f + 5);
            EXPECT_LE(part.bounds.extents.z, 12.5f + 5);
            EXPECT_NEAR(part.normalAxis.y, 1, 1e-5);
            EXPECT_NEAR(part.normalSpread, 0, 1e-2);
            for (int i = part.start; i < part.start + part.count; ++i) {
                const Vector3 v = mesh.vertices()[size_t(triangles[size_t(i - start)])];
                const Vector3 lo = part.bounds.min(), hi = part.bounds.max();
                EXPECT_TRUE(v.x >= lo.x && v.x <= hi.x && v.z >= lo.z && v.z <= hi.z);
            }
        }
        EXPECT_EQ(at, start + count);
    }
}

TEST(MeshParts, NewTrianglesForgetTheParts) {
    Mesh mesh = SplitGrid();
    ASSERT_FALSE(mesh.parts(0).empty());
    mesh.SetTriangles(std::vector<int>(mesh.triangles()));
    EXPECT_TRUE(mesh.parts(0).empty());
    EXPECT_TRUE(mesh.parts(1).empty());
}

class PartsDrawnTest : public ::testing::Test {
protected:
    void SetUp() override {
        renderer = host.MakeObject("Grid")->AddComponent<engine::MeshRenderer>();
        renderer->sharedMesh = std::make_shared<Mesh>(SplitGrid());
        renderer->sharedMaterial = std::make_shared<engine::Material>("unlit_color");
        renderer->sharedMaterial->cull = engine::CullMode::Back;
        eye = host.MakeObject("Eye")->AddComponent<engine::Camera>();
        eye->SetAspect(1);
        eye->nearClipPlane = 0.1f;
        eye->farClipPlane = 1000;
    }

    /// Looks from `from` in the direction `forward`; the call PrepareDraw made, or none.
    bool Prepare(Vector3 from, Vector3 forward) {
        eye->transform()->SetPosition(from);
        eye->transform()->SetRotation(engine::Quaternion::LookRotation(forward, {0, 0, 1}));
        view.view = eye->worldToCameraMatrix();
        view.projection = eye->projectionMatrix();
        view.eye = from;
        view.viewportHeight = 100;
        call.Reset();
        return renderer->PrepareDraw(call, view);
    }

    bool Drawn(int index) const {
        if (call.runs.empty()) return true;
        return std::any_of(call.runs.begin(), call.runs.end(), [index](const auto& run) {
            return index >= run.first && index < run.first + run.second;
        });
    }

    testing_support::TestHost host;
    engine::MeshRenderer* renderer = nullptr;
    engine::Camera* eye = nullptr;
    engine::DrawView view;
    engine::DrawCall call;
};

TEST_F(PartsDrawnTest, EveryTriangleWithAPointInViewIsDrawnAndSomeOthersAreNot) {
    struct Case {
        Vector3 from, forward;
        bool leavesSomeOut;
    };
    const Case cases[] = {
        {{0, 300, 0}, {0, -1, 0}, false},       // the whole grid in view
        {{-30, 20, -30}, {0, -1, 0}, true},     // above one corner
        {{0, 5, -80}, {0.4f, -0.1f, 1}, true},  // low, turned to the right
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.x << ", " << c.from.y << ", " << c.from.z);
        ASSERT_TRUE(Prepare(c.from, c.forward.normalized()));
        EXPECT_EQ(call.runs.empty(), !c.leavesSomeOut);
        const engine::Matrix4x4 clip = view.projection * view.view;
        const Mesh& mesh = *renderer->sharedMesh;
        int left = 0;
        for (size_t i = 0; i < mesh.triangles().size(); ++i) {
            const Vector3 v = mesh.vertices()[size_t(mesh.triangles()[i])];
            const engine::Vector4 q = clip * engine::Vector4(v, 1);
            const bool inView = std::fabs(q.x) < q.w && std::fabs(q.y) < q.w && q.z < q.w;
            if (inView) EXPECT_TRUE(Drawn(int(i / 3 * 3))) << "triangle " << i / 3;
            left += !Drawn(int(i));
        }
        EXPECT_EQ(left > 0, c.leavesSomeOut);
    }
}

TEST_F(PartsDrawnTest, FacesTurnedAwayAreLeftOutOnlyWhereTheBackIsCulled) {
    EXPECT_FALSE(Prepare({0, -300, 0}, {0, 1, 0})) << "the grid seen from below";
    renderer->sharedMaterial->cull = engine::CullMode::Off;
    EXPECT_TRUE(Prepare({0, -300, 0}, {0, 1, 0}));
    EXPECT_TRUE(call.runs.empty());
}

TEST_F(PartsDrawnTest, APartAboveTheViewIsDrawnWhenItMaySinkIntoIt) {
    // Level, looking along +z: the view's top edge rises 0.58 m a metre out (289 m at the
    // grid's far edge, 500 m out); the grid lies 300 m up.
    renderer->transform()->SetPosition({0, 300, 450});
    renderer->sharedMaterial->cull = engine::CullMode::Off;  // its underside faces the eye
    EXPECT_FALSE(Prepare({0, 0, 0}, {0, 0, 1}));
    renderer->sinkPerSquareUnit = 1e-4f;  // some 25 m at 500 m
    EXPECT_TRUE(Prepare({0, 0, 0}, {0, 0, 1}));
}

}  // namespace

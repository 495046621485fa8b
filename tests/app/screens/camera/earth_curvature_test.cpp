/*
 * Checks the drop of distant ground below a flat earth, and how that curvature reaches the
 * renderers. The first two tests call Drop directly and need no host. The last builds an anchor
 * with a mountain beneath it and steps the host after each change, because the renderer's figures
 * are read only after a frame has passed.
 */
#include "app/screens/camera/earth_curvature.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/scene_object.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "tests/support/test_host.h"

namespace {

// Both bounds are inclusive, so the zero case demands exactly 0.
struct DropCase {
    float distance;   // metres
    float low, high;  // metres
};

// The expected drop is (1 - k) * d * d / (2 * R). At 1000 m that is 0.87 * 1000000 / 12742000,
// about 0.0683 m; ten times the distance gives a hundred times the drop.
TEST(EarthCurvature, DropWithStandardRefraction) {
    const EarthCurvature curvature;  // R = 6371 km, k = 0.13
    const DropCase cases[] = {
        {0, 0, 0},
        {1000, 0.068f, 0.069f},
        {5000, 1.70f, 1.71f},  // under 2 m: the near range shows no curvature
        {10000, 6.82f, 6.84f},
        {50000, 170.6f, 170.8f},
        {100000, 682.5f, 683.0f},  // about 0.68 km
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.distance);
        EXPECT_GE(curvature.Drop(c.distance), c.low);
        EXPECT_LE(curvature.Drop(c.distance), c.high);
    }
}

TEST(EarthCurvature, NoCurvatureToShowGivesAFlatEarth) {
    EarthCurvature curvature;
    curvature.refraction = 0;
    EXPECT_NEAR(curvature.Drop(100000), 784.8f, 0.1f) << "without refraction";
    curvature.refraction = 1;
    EXPECT_EQ(curvature.Drop(100000), 0) << "light bent as much as the earth";
    // Refraction goes back to 0.13 so that the zero below comes from the radius alone, which must
    // not end in a division by zero.
    curvature.refraction = 0.13f;
    curvature.earthRadius = 0;
    EXPECT_EQ(curvature.Drop(100000), 0);
}

TEST(EarthCurvature, GivesTheRenderersUnderItTheirOwnFigures) {
    testing_support::TestHostOptions options;
    options.openStore = false;
    testing_support::TestHost host(options);
    engine::SceneObject* anchor = host.MakeObject("Anchor");
    auto* curvature = anchor->AddComponent<EarthCurvature>();
    curvature->eyeHeight = 2;
    auto shared = std::make_shared<engine::Material>("mountain");
    auto* renderer = host.MakeObject("Mountain", anchor)->AddComponent<engine::MeshRenderer>();
    renderer->sharedMesh = std::make_shared<engine::Mesh>(engine::Mesh::Quad(1, 1));
    renderer->sharedMaterial = shared;

    host.Step();

    // A reference to the renderer's field, so the later checks read whichever material it holds by
    // then.
    const auto& own = renderer->sharedMaterial;
    EXPECT_NE(own, shared);
    // The factor by which the squared distance is multiplied to give the drop, about 6.83e-8 per
    // metre.
    EXPECT_FLOAT_EQ(own->GetFloat("_EarthCurvature"), 0.87f / (2 * 6371000.0f));
    EXPECT_FLOAT_EQ(own->GetFloat("_EyeHeight"), 2);
    EXPECT_FLOAT_EQ(renderer->sinkPerSquareUnit, 0.87f / (2 * 6371000.0f))
        << "its parts are culled as far as they sink";
    EXPECT_FALSE(shared->HasProperty("_EarthCurvature")) << "the asset stays as loaded";

    curvature->refraction = 0;
    host.Step();
    EXPECT_FLOAT_EQ(own->GetFloat("_EarthCurvature"), 1 / (2 * 6371000.0f)) << "changes apply";

    // Disabling must clear the figures already handed out, not merely stop updating them.
    curvature->SetEnabled(false);
    host.Step();
    EXPECT_EQ(own->GetFloat("_EarthCurvature"), 0) << "switched off: a flat earth";
    EXPECT_EQ(renderer->sinkPerSquareUnit, 0);
}

}  // namespace

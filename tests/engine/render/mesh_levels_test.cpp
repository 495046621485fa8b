// The level of detail a mesh renderer draws the mountain with: by its size on screen and the
// screen's pixels, full detail close by, a few thousand triangles when it stands small.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/resources.h"
#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_assets.h"
#include "tests/support/test_host.h"

namespace {

using engine::Vector3;

TEST(MeshLevelsDrawn, TheMountainDrawsLessDetailTheSmallerItStandsOnScreen) {
    testing_support::TestHost host;
    engine::RegisterRenderAssetLoaders();
    engine::Resources::SetRoot(OSTRELLE_SOURCE_ASSETS);
    auto* renderer = host.MakeObject("Mountain")->AddComponent<engine::MeshRenderer>();
    renderer->sharedMesh = engine::Resources::Load<engine::Mesh>("models/Mountain");
    renderer->sharedMaterial = engine::Resources::Load<engine::Material>("materials/Mountain");
    ASSERT_TRUE(renderer->sharedMesh && renderer->sharedMaterial);
    const int full = int(renderer->sharedMesh->triangles().size());

    struct Case {
        float km;
        int pixelsHigh;
        int atMostTriangles, atLeastTriangles;
    };
    const Case cases[] = {
        {5, 1280, full / 3, full / 3},    // some 200 px tall: every triangle
        {100, 2400, full / 3, full / 3},  // still some 80 px tall on a dense screen
        {100, 1280, 10000, 1000},         // about 40 px tall
        {400, 1280, 3000, 1000},          // a dozen pixels: the coarsest level
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.km << " km, " << c.pixelsHigh << " px");
        renderer->transform()->SetPosition({0, 0, c.km * 1000});
        engine::DrawView view;
        view.view = engine::Matrix4x4::Scale({1, 1, -1});
        view.projection = engine::Matrix4x4::Perspective(53.13f, 9.0f / 16, 0.01f, 1e6f);
        view.viewportHeight = c.pixelsHigh;
        engine::DrawCall call;
        ASSERT_TRUE(renderer->PrepareDraw(call, view));
        const int triangles = (call.indexCount < 0 ? full : call.indexCount) / 3;
        EXPECT_LE(triangles, c.atMostTriangles);
        EXPECT_GE(triangles, c.atLeastTriangles);
    }
    renderer->sharedMesh.reset();
    renderer->sharedMaterial.reset();
    engine::Resources::Clear();
}

}  // namespace

// The built-in quad and plane as scene data names them ({"asset": "builtin/Quad"}): a
// camera looking along +z sees texture coordinate (0, 0) at each one's bottom-left, both
// drawn and hit by a ray through the mesh collider.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/instantiate.h"
#include "engine/core/object_loader.h"
#include "engine/core/resources.h"
#include "engine/frame/frame_renderer.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_assets.h"
#include "engine/render/texture2d.h"
#include "tests/engine/render/gpu_test_context.h"
#include "tests/support/test_host.h"

namespace render_test {
namespace {

using engine::Color;
using engine::Color32;

constexpr Color32 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};
constexpr Color32 kWhite{255, 255, 255, 255};

struct BuiltinCase {
    const char* name;
    const char* object;  // one object of scene data, shown whole to the camera
};
void PrintTo(const BuiltinCase& c, std::ostream* os) {
    *os << c.name;
}

class BuiltinMeshTest : public GpuTest, public ::testing::WithParamInterface<BuiltinCase> {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        testing_support::TestHostOptions options;
        options.width = kSize;
        options.height = kSize;
        options.openStore = false;
        host_ = std::make_unique<testing_support::TestHost>(options);
        engine::FrameRenderer::Install(host_->world());
    }
    void TearDown() override { host_.reset(); }

    /// Builds one object from data into the active scene; null (and a test failure) on error.
    engine::SceneObject* FromData(const std::string& json) {
        std::vector<std::unique_ptr<engine::SceneObject>> roots;
        if (auto e =
                engine::ObjectLoader::Build(engine::Json::parse(json), "inline.json", "", roots)) {
            ADD_FAILURE() << *e;
            return nullptr;
        }
        engine::Template prototype(std::move(roots.front()));
        return engine::Instantiate(prototype.root());
    }

    std::unique_ptr<testing_support::TestHost> host_;
};

// Orthographic at z = -10 looking along +z; -1..1 of the world fills the 64 x 64 screen.
constexpr const char* kCamera = R"({"name": "Camera", "transform": {"position": [0, 0, -10]},
    "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 1,
                    "clearFlags": "SolidColor", "backgroundColor": [0, 0, 0, 1]}]})";

TEST_P(BuiltinMeshTest, TextureOriginIsBottomLeftAsTheCameraSeesIt) {
    ASSERT_TRUE(FromData(kCamera));
    engine::SceneObject* shown = FromData(GetParam().object);
    ASSERT_TRUE(shown);
    // Texels: red (0, 0), green (1, 0), blue (0, 1), white (1, 1).
    auto texture = std::make_shared<engine::Texture2D>(2, 2);
    texture->SetPixel(0, 0, Color(1, 0, 0, 1));
    texture->SetPixel(1, 0, Color(0, 1, 0, 1));
    texture->SetPixel(0, 1, Color(0, 0, 1, 1));
    texture->SetPixel(1, 1, Color(1, 1, 1, 1));
    texture->filterMode = engine::FilterMode::Point;
    texture->Apply();
    auto* renderer = shown->GetComponent<engine::MeshRenderer>();
    ASSERT_TRUE(renderer && renderer->sharedMesh);
    renderer->sharedMaterial = std::make_shared<engine::Material>("unlit_texture");
    renderer->sharedMaterial->SetMainTexture(texture);
    renderer->sharedMaterial->cull = engine::CullMode::Back;  // its front faces the camera

    host_->Step();

    device().BeginTarget({});
    EXPECT_EQ(PixelAt(16, 16), kRed);
    EXPECT_EQ(PixelAt(48, 16), kGreen);
    EXPECT_EQ(PixelAt(16, 48), kBlue);
    EXPECT_EQ(PixelAt(48, 48), kWhite);

    // The collider made from the same name reports the same coordinates.
    engine::RaycastHit hit;
    ASSERT_TRUE(engine::Physics::Raycast(engine::Ray({-0.5f, -0.5f, -10}, {0, 0, 1}), hit));
    EXPECT_NEAR(hit.textureCoord.x, 0.25f, 1e-4);
    EXPECT_NEAR(hit.textureCoord.y, 0.25f, 1e-4);
    ASSERT_TRUE(engine::Physics::Raycast(engine::Ray({0.5f, 0.9f, -10}, {0, 0, 1}), hit));
    EXPECT_NEAR(hit.textureCoord.x, 0.75f, 1e-4);
    EXPECT_NEAR(hit.textureCoord.y, 0.95f, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, BuiltinMeshTest,
    ::testing::Values(
        // The feed's quad: one unit square facing the camera, scaled to the picture.
        BuiltinCase{"Quad", R"({"name": "Feed", "transform": {"scale": [2, 2, 1]},
            "components": [{"type": "MeshRenderer", "sharedMesh": {"asset": "builtin/Quad"}},
                           {"type": "MeshCollider", "sharedMesh": {"asset": "builtin/Quad"}}]})"},
        // The paint plane: 10 x 10 in x/z, turned to face the camera.
        BuiltinCase{"Plane", R"({"name": "Paint", "transform": {"rotation": [-90, 0, 0],
            "scale": [0.2, 1, 0.2]},
            "components": [{"type": "MeshRenderer", "sharedMesh": {"asset": "builtin/Plane"}},
                           {"type": "MeshCollider", "sharedMesh": {"asset": "builtin/Plane"}}]})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BuiltinMeshes, AreSharedAndUnknownNamesAreErrors) {
    engine::RegisterRenderAssetLoaders();
    auto quad = engine::Resources::Load<engine::Mesh>("builtin/Quad");
    ASSERT_TRUE(quad);
    EXPECT_EQ(quad->vertexCount(), 4);
    EXPECT_EQ(quad->bounds().extents, engine::Vector3(0.5f, 0.5f, 0));
    EXPECT_EQ(engine::Resources::Load<engine::Mesh>("builtin/Quad"), quad) << "cached like files";
    auto plane = engine::Resources::Load<engine::Mesh>("builtin/Plane");
    ASSERT_TRUE(plane);
    EXPECT_EQ(plane->vertexCount(), 121);
    EXPECT_EQ(plane->bounds().extents, engine::Vector3(5, 0, 5));
    std::string error;
    EXPECT_FALSE(engine::Resources::Load<engine::Mesh>("builtin/Cube", &error));
    EXPECT_EQ(error, "no asset 'builtin/Cube' under " + engine::Resources::root().string());
    EXPECT_FALSE(engine::Resources::Load<engine::Texture2D>("builtin/Quad", &error))
        << "a built-in is of one kind only";
}

}  // namespace
}  // namespace render_test

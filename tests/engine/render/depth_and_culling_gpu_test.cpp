// Depth under the camera screen's perspective camera (near plane 1 cm, far plane 200 km):
// the lit and mountain shaders' logarithmic depth keeps things apart at 100 km, where the
// usual depth buffer cannot; and back faces are culled when the material asks, mirrored
// objects included.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/transform.h"
#include "engine/frame/frame_renderer.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "tests/engine/render/gpu_test_context.h"
#include "tests/support/test_host.h"

namespace render_test {
namespace {

using engine::Color;
using engine::Color32;
using engine::Vector3;

constexpr Color32 kRed{255, 0, 0, 255}, kBlack{0, 0, 0, 255};

class PerspectiveTest : public GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        testing_support::TestHostOptions options;
        options.width = kSize;
        options.height = kSize;
        options.openStore = false;
        host_ = std::make_unique<testing_support::TestHost>(options);
        engine::FrameRenderer::Install(host_->world());
        camera_ = host_->MakeObject("Camera")->AddComponent<engine::Camera>();
        camera_->fieldOfView = 60;
        camera_->nearClipPlane = 0.01f;
        camera_->farClipPlane = 200000;
        camera_->clearFlags = engine::CameraClearFlags::SolidColor;
        camera_->backgroundColor = Color::black();
    }
    void TearDown() override { host_.reset(); }

    /// A square facing the camera, centred `distance` ahead along +z, `size` wide.
    engine::MeshRenderer* Square(const std::string& shader, Color colour, float distance,
                                 float size) {
        engine::SceneObject* o = host_->MakeObject("Square");
        o->transform()->SetPosition({0, 0, distance});
        o->transform()->SetLocalScale({size, size, 1});
        auto* r = o->AddComponent<engine::MeshRenderer>();
        r->sharedMesh = quad_;
        auto m = std::make_shared<engine::Material>(shader);
        m->SetColor(colour);
        m->SetVector("_AmbientLight", {1, 1, 1, 0});  // lit: the colour as it is
        m->SetColor("_LightColor", Color(0, 0, 0, 1));
        for (const char* part :
             {"_SnowColor", "_RockColor", "_AshColor", "_ScrubColor", "_ForestColor", "_HazeColor"})
            m->SetColor(part, Color::white());
        r->sharedMaterial = m;
        return r;
    }
    Color32 ScreenAt(int x, int y) {
        device().BeginTarget({});
        return PixelAt(x, y);
    }
    /// Which square shows at a pixel (the mountain shader shades its colour).
    std::string Shows(int x, int y) {
        const Color32 c = ScreenAt(x, y);
        if (c.r > 100 && c.g == 0 && c.b == 0) return "red";
        if (c.g > 100 && c.r == 0 && c.b == 0) return "green";
        return "neither";
    }

    std::unique_ptr<testing_support::TestHost> host_;
    engine::Camera* camera_ = nullptr;
};

struct DepthCase {
    const char* name;
    const char* shader;
    float nearDistance, farDistance;
};
void PrintTo(const DepthCase& c, std::ostream* os) {
    *os << c.name;
}

class LogDepthTest : public PerspectiveTest, public ::testing::WithParamInterface<DepthCase> {};

// Opaque renderers draw nearest first, so the far square comes second: only the depth
// buffer keeps it behind (drawn first, it would be covered whatever the depth). The near
// square covers the middle of the view, the far one all of it.
TEST_P(LogDepthTest, NearSurfaceHidesFarOne) {
    const DepthCase& c = GetParam();
    Square(c.shader, Color(1, 0, 0, 1), c.nearDistance, c.nearDistance * 0.9f);
    Square(c.shader, Color(0, 1, 0, 1), c.farDistance, c.farDistance * 4);

    host_->Step();

    EXPECT_EQ(Shows(32, 32), "red");
    EXPECT_EQ(Shows(14, 50), "red");
    EXPECT_EQ(Shows(2, 32), "green") << "the far square is drawn where nothing hides it";
}

INSTANTIATE_TEST_SUITE_P(
    Gaps, LogDepthTest,
    ::testing::Values(DepthCase{"LitFortyKilometresApartAt100km", "lit", 60000, 100000},
                      DepthCase{"LitTwoMetresApartAt100km", "lit", 100000, 100002},
                      DepthCase{"LitAMillimetreApartAtTenCentimetres", "lit", 0.1f, 0.101f},
                      DepthCase{"MountainFortyKilometresApartAt100km", "mountain", 60000, 100000},
                      DepthCase{"MountainTwoMetresApartAt100km", "mountain", 100000, 100002}),
    [](const auto& info) { return std::string(info.param.name); });

struct CullCase {
    const char* name;
    engine::CullMode cull;
    bool turnedAway;  // half a turn about y: its back faces the camera
    bool mirrored;    // x scale -1
    bool drawn;
};
void PrintTo(const CullCase& c, std::ostream* os) {
    *os << c.name;
}

class CullTest : public PerspectiveTest, public ::testing::WithParamInterface<CullCase> {};

TEST_P(CullTest, DrawsTheSidesTheMaterialKeeps) {
    const CullCase& c = GetParam();
    engine::MeshRenderer* r = Square("unlit_color", Color(1, 0, 0, 1), 10, 4);
    r->sharedMaterial->cull = c.cull;
    r->transform()->SetRotation(engine::Quaternion::Euler(0, c.turnedAway ? 180.0f : 0.0f, 0));
    r->transform()->SetLocalScale({c.mirrored ? -4.0f : 4.0f, 4, 1});

    host_->Step();

    EXPECT_EQ(ScreenAt(32, 32), c.drawn ? kRed : kBlack);
}

INSTANTIATE_TEST_SUITE_P(
    Sides, CullTest,
    ::testing::Values(
        CullCase{"FrontWithBackCulled", engine::CullMode::Back, false, false, true},
        CullCase{"BackWithBackCulled", engine::CullMode::Back, true, false, false},
        CullCase{"BackWithoutCulling", engine::CullMode::Off, true, false, true},
        CullCase{"FrontWithFrontCulled", engine::CullMode::Front, false, false, false},
        CullCase{"BackWithFrontCulled", engine::CullMode::Front, true, false, true},
        CullCase{"MirroredFrontWithBackCulled", engine::CullMode::Back, false, true, true},
        CullCase{"MirroredBackWithBackCulled", engine::CullMode::Back, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace render_test

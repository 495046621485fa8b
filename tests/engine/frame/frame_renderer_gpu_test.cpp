// Whole frames through the frame renderer on an offscreen context: camera placement of
// texels, clear flags and culling masks, accumulation in a render texture, camera order.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/transform.h"
#include "engine/frame/frame_renderer.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_texture.h"
#include "engine/render/texture2d.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_renderer.h"
#include "tests/engine/render/gpu_test_context.h"
#include "tests/engine/ui/ui_test_support.h"
#include "tests/support/test_host.h"

namespace render_test {
namespace {

using engine::Color;
using engine::Color32;
using engine::Vector3;

constexpr Color32 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};
constexpr Color32 kYellow{255, 255, 0, 255}, kBlack{0, 0, 0, 255};

class FrameTest : public GpuTest {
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

    /// An orthographic camera at z = -10 looking along +z; its view spans -1..1 in x and y
    /// of the world on a square target, so one world unit is 32 pixels on the screen.
    engine::Camera* MakeCamera(
        const std::string& name, float depth = 0,
        engine::CameraClearFlags clear = engine::CameraClearFlags::SolidColor,
        Color background = Color::black()) {
        engine::SceneObject* o = host_->MakeObject(name);
        o->transform()->SetPosition({0, 0, -10});
        auto* camera = o->AddComponent<engine::Camera>();
        camera->orthographic = true;
        camera->orthographicSize = 1;
        camera->nearClipPlane = 0.1f;
        camera->farClipPlane = 100;
        camera->depth = depth;
        camera->clearFlags = clear;
        camera->backgroundColor = background;
        return camera;
    }

    /// A flat-colour quad of `scale` world units centred at `position`.
    engine::MeshRenderer* MakeQuad(const std::string& name, Color colour, Vector3 position,
                                   engine::Vector2 scale = {2, 2}, int layer = 0) {
        engine::SceneObject* o = host_->MakeObject(name);
        o->SetLayer(layer);
        o->transform()->SetPosition(position);
        o->transform()->SetLocalScale({scale.x, scale.y, 1});
        auto* r = o->AddComponent<engine::MeshRenderer>();
        r->sharedMesh = quad_;
        r->sharedMaterial = std::make_shared<engine::Material>("unlit_color");
        r->sharedMaterial->SetColor(colour);
        return r;
    }

    /// Pixel of the screen after the frame (the frame leaves a render texture bound when
    /// only texture cameras draw, so bind the screen first).
    Color32 ScreenAt(int x, int y) {
        device().BeginTarget({});
        return PixelAt(x, y);
    }
    Color32 TextureAt(engine::RenderTexture& rt, int x, int y) {
        device().BeginTarget(rt.GetNativeTarget());
        return PixelAt(x, y);
    }

    std::unique_ptr<testing_support::TestHost> host_;
};

TEST_F(FrameTest, OrthographicCameraPutsEachTexelOfATexturedQuadWhereExpected) {
    // 4 x 4 texels, (x, y) = (x * 60, y * 60, 100 + x + 4y): any mirroring or offset shows.
    auto texture = std::make_shared<engine::Texture2D>(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            texture->SetPixel(
                x, y,
                Color(Color32(uint8_t(x * 60), uint8_t(y * 60), uint8_t(100 + x + 4 * y), 255)));
    texture->filterMode = engine::FilterMode::Point;
    texture->Apply();
    MakeCamera("Camera");
    engine::MeshRenderer* quad = MakeQuad("Quad", Color::white(), {0, 0, 0});
    quad->sharedMaterial = std::make_shared<engine::Material>("unlit_texture");
    quad->sharedMaterial->SetMainTexture(texture);

    host_->Step();

    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE("texel " + std::to_string(x) + "," + std::to_string(y));
            const Color32 expected(uint8_t(x * 60), uint8_t(y * 60), uint8_t(100 + x + 4 * y), 255);
            EXPECT_EQ(ScreenAt(x * 16 + 1, y * 16 + 1), expected);
            EXPECT_EQ(ScreenAt(x * 16 + 14, y * 16 + 14), expected);
        }
    }
}

TEST_F(FrameTest, PerRendererMaterialChangesOnlyThatRenderer) {
    MakeCamera("Camera");
    engine::MeshRenderer* left = MakeQuad("Left", Color(1, 0, 0, 1), {-0.5f, 0, 0}, {1, 2});
    engine::MeshRenderer* right = MakeQuad("Right", Color(1, 0, 0, 1), {0.5f, 0, 0}, {1, 2});
    right->sharedMaterial = left->sharedMaterial;  // one material asset on both

    right->material()->SetColor(Color(0, 0, 1, 1));
    host_->Step();

    EXPECT_EQ(ScreenAt(16, 32), kRed);
    EXPECT_EQ(ScreenAt(48, 32), kBlue);
    EXPECT_EQ(left->sharedMaterial->color(), Color(1, 0, 0, 1));
}

TEST_F(FrameTest, DepthOnlyCameraAccumulatesDabsInItsTargetTexture) {
    auto target = std::make_shared<engine::RenderTexture>(32, 32, 24);
    engine::Camera* camera = MakeCamera("Painter", 0, engine::CameraClearFlags::Depth);
    camera->targetTexture = target;
    // A 0.5-unit dab: 8 x 8 texels of the 32 x 32 target (16 texels a unit).
    engine::MeshRenderer* dab = MakeQuad("Dab", Color(1, 1, 0, 1), {-0.5f, -0.5f, 0}, {0.5f, 0.5f});

    host_->Step();
    dab->transform()->SetPosition({0.5f, 0.5f, 0});
    host_->Step();

    EXPECT_EQ(TextureAt(*target, 8, 8), kYellow) << "the first frame's dab is kept";
    EXPECT_EQ(TextureAt(*target, 24, 24), kYellow);
    EXPECT_EQ(TextureAt(*target, 24, 8), Color32(0, 0, 0, 0)) << "untouched texels stay as made";
    // No camera draws to the screen: it is cleared to black.
    EXPECT_EQ(ScreenAt(32, 32), kBlack);

    camera->clearFlags = engine::CameraClearFlags::SolidColor;
    host_->Step();
    EXPECT_EQ(TextureAt(*target, 8, 8), kBlack) << "a colour clear wipes the old dab";
    EXPECT_EQ(TextureAt(*target, 24, 24), kYellow);
}

struct ClearCase {
    const char* name;
    engine::CameraClearFlags clear;
    int cullingMask;
    Color32 overlap, blueOnly, background;
};
void PrintTo(const ClearCase& c, std::ostream* os) {
    *os << c.name;
}

class CameraClearTest : public FrameTest, public ::testing::WithParamInterface<ClearCase> {};

// A first camera (red background, layer 1 only) draws a near yellow quad on the left half;
// the camera under test (green background) then draws a far blue quad, layer 2, over the
// middle: depth left by the first camera hides it only where depth was not cleared.
TEST_P(CameraClearTest, ClearsAndCullsAsSet) {
    const ClearCase& c = GetParam();
    MakeCamera("First", -1, engine::CameraClearFlags::SolidColor, Color(1, 0, 0, 1))->cullingMask =
        1 << 1;
    engine::Camera* tested = MakeCamera("Tested", 0, c.clear, Color(0, 1, 0, 1));
    tested->cullingMask = c.cullingMask;
    MakeQuad("NearYellow", Color(1, 1, 0, 1), {-0.5f, 0, -5}, {1, 2}, 1);
    MakeQuad("FarBlue", Color(0, 0, 1, 1), {0, 0, 5}, {1, 2}, 2);

    host_->Step();

    EXPECT_EQ(ScreenAt(20, 32), c.overlap);
    EXPECT_EQ(ScreenAt(40, 32), c.blueOnly);
    EXPECT_EQ(ScreenAt(60, 32), c.background);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, CameraClearTest,
    ::testing::Values(
        ClearCase{"SolidColor", engine::CameraClearFlags::SolidColor, 1 << 2, kBlue, kBlue, kGreen},
        ClearCase{"Skybox", engine::CameraClearFlags::Skybox, 1 << 2, kBlue, kBlue, kGreen},
        ClearCase{"Depth", engine::CameraClearFlags::Depth, 1 << 2, kBlue, kBlue, kRed},
        ClearCase{"Nothing", engine::CameraClearFlags::Nothing, 1 << 2, kYellow, kBlue, kRed},
        ClearCase{"MaskWithoutTheLayer", engine::CameraClearFlags::SolidColor, 1 << 3, kGreen,
                  kGreen, kGreen},
        ClearCase{"MaskOfEverything", engine::CameraClearFlags::SolidColor, -1, kYellow, kBlue,
                  kGreen},
        ClearCase{"EmptyMask", engine::CameraClearFlags::SolidColor, 0, kGreen, kGreen, kGreen}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameTest, CamerasDrawInDepthOrderNotWakeOrder) {
    // Woken first but deeper: drawn last, over its half of the screen.
    engine::Camera* front =
        MakeCamera("Front", 5, engine::CameraClearFlags::SolidColor, Color(0, 1, 0, 1));
    front->rect = engine::Rect(0.5f, 0, 0.5f, 1);
    MakeCamera("Back", -5, engine::CameraClearFlags::SolidColor, Color(1, 0, 0, 1));

    host_->Step();

    EXPECT_EQ(ScreenAt(10, 32), kRed);
    EXPECT_EQ(ScreenAt(31, 32), kRed);
    EXPECT_EQ(ScreenAt(32, 32), kGreen);
    EXPECT_EQ(ScreenAt(60, 32), kGreen);
}

TEST_F(FrameTest, DisabledCamerasAndCamerasOnInactiveObjectsDrawNothing) {
    MakeCamera("Off", 0, engine::CameraClearFlags::SolidColor, Color(1, 0, 0, 1))
        ->SetEnabled(false);
    MakeCamera("Hidden", 1, engine::CameraClearFlags::SolidColor, Color(0, 1, 0, 1))
        ->sceneObject()
        ->SetActive(false);
    device().Clear(true, Color(0, 0, 1, 1), true);

    host_->Step();

    EXPECT_EQ(ScreenAt(32, 32), kBlack) << "no camera draws the screen: it is cleared to black";
}

TEST_F(FrameTest, BlendedMeshDrawsAfterOpaqueOnesWhateverTheHierarchyOrder) {
    MakeCamera("Camera");
    // First in the hierarchy and nearer: drawn first it would be painted over by the wall.
    engine::MeshRenderer* glass = MakeQuad("Glass", Color(0, 0, 1, 0.5f), {0, 0, -5});
    glass->sharedMaterial->blend = engine::BlendMode::Alpha;
    glass->sharedMaterial->depthWrite = false;
    MakeQuad("Wall", Color(1, 0, 0, 1), {0, 0, 5}, {1, 2});

    host_->Step();

    const Color32 overWall = ScreenAt(32, 32);
    EXPECT_NEAR(overWall.r, 128, 1);
    EXPECT_NEAR(overWall.b, 128, 1);
    const Color32 overClear = ScreenAt(5, 32);
    EXPECT_EQ(overClear.r, 0);
    EXPECT_NEAR(overClear.b, 128, 1);
}

TEST_F(FrameTest, OverlayCanvasesDrawOverEveryCamera) {
    engine::RegisterUiTypes();
    engine::UiRenderer::Install(host_->world());
    MakeCamera("Camera", 0, engine::CameraClearFlags::SolidColor, Color(0, 1, 0, 1));
    MakeQuad("Quad", Color(0, 0, 1, 1), {0, 0, 0});
    engine::RectTransform* canvasRect = ui_test::MakeRect("Canvas", nullptr);
    canvasRect->sceneObject()->AddComponent<engine::Canvas>()->UpdateRootRect();
    // The left half of the screen, in overlay pixels.
    ui_test::MakeRect("Panel", canvasRect->sceneObject(),
                      {{0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}})
        ->sceneObject()
        ->AddComponent<engine::Image>()
        ->color = Color(1, 0, 0, 1);

    host_->Step();

    EXPECT_EQ(ScreenAt(10, 32), kRed);
    EXPECT_EQ(ScreenAt(50, 32), kBlue);
}

TEST_F(FrameTest, ANestedCanvasThatOverridesSortingDrawsAmongTheBlendedRenderers) {
    engine::RegisterUiTypes();
    engine::UiRenderer::Install(host_->world());
    engine::Camera* camera = MakeCamera("Camera");
    auto blended = [&](const std::string& name, Color colour, engine::Vector2 scale,
                       Vector3 position, int order) {
        engine::MeshRenderer* r = MakeQuad(name, colour, position, scale);
        r->sharedMaterial->blend = engine::BlendMode::Alpha;
        r->sharedMaterial->depthWrite = false;
        r->sortingOrder = order;
    };
    blended("Below", Color(1, 0, 0, 1), {2, 2}, {0, 0, 0}, 0);
    blended("Above", Color(0, 0, 1, 1), {1, 2}, {-0.5f, 0, 0}, 10);
    // A world canvas over the whole view with a nested canvas at order 5 between the two.
    engine::RectTransform* root = ui_test::MakeRect(
        "World Canvas", nullptr, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {2, 2}});
    auto* world = root->sceneObject()->AddComponent<engine::Canvas>();
    world->renderMode = engine::RenderMode::WorldSpace;
    world->worldCamera = camera;
    // Enabled as an overlay, the canvas took the screen's pixels: back to 2 x 2 world units.
    root->sizeDelta = {2, 2};
    root->SetPosition({0, 0, 0});
    root->SetLocalScale({1, 1, 1});
    engine::RectTransform* nestedRect =
        ui_test::MakeRect("Nested", root->sceneObject(), ui_test::Fill());
    auto* nested = nestedRect->sceneObject()->AddComponent<engine::Canvas>();
    nested->overrideSorting = true;
    nested->sortingOrder = 5;
    ui_test::MakeRect("Panel", nestedRect->sceneObject(), ui_test::Fill())
        ->sceneObject()
        ->AddComponent<engine::Image>()
        ->color = Color(0, 1, 0, 1);

    host_->Step();
    EXPECT_EQ(ScreenAt(50, 32), kGreen) << "the canvas at 5 over the quad at 0";
    EXPECT_EQ(ScreenAt(10, 32), kBlue) << "the quad at 10 over the canvas at 5";

    nested->sortingOrder = 20;
    host_->Step();
    EXPECT_EQ(ScreenAt(10, 32), kGreen);
    nested->overrideSorting = false;  // drawn with its world canvas, after the renderers
    nested->sortingOrder = -20;
    host_->Step();
    EXPECT_EQ(ScreenAt(10, 32), kGreen);
}

}  // namespace
}  // namespace render_test

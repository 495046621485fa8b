// A camera draws a thing only when its culling mask includes the thing's layer, whatever
// the thing is: a mesh, a sprite, a world canvas or a canvas bound to that very camera.
// The camera screen relies on it to keep the brush in the paint texture alone.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/transform.h"
#include "engine/frame/frame_renderer.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_texture.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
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

// kBlack and kClear differ only in alpha, which lets a test tell a texel that was never drawn from
// one cleared to a camera's black background.
constexpr Color32 kRed{255, 0, 0, 255}, kBlack{0, 0, 0, 255}, kClear{0, 0, 0, 0};
// Layers are bit positions in a culling mask: layer 8 is the bit 1 << 8 = 256, and the complement
// of that still holds layer 9.
constexpr int kBrushLayer = 8, kFeedLayer = 9;

// Fixture with a fresh world for each test and both renderers installed, so a single host step
// draws a whole frame that can be read back pixel by pixel.
class CullingMaskTest : public GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        engine::RegisterUiTypes();
        testing_support::TestHostOptions options;
        // The target is square, so an orthographic size of 1 spans -1..1 in x as well as in y.
        options.width = kSize;
        options.height = kSize;
        options.openStore = false;
        host_ = std::make_unique<testing_support::TestHost>(options);
        // The canvas cases need this beside the frame renderer. The two can be installed in either
        // order: the overlay canvas tests of the frame renderer do it the other way round.
        engine::UiRenderer::Install(host_->world());
        engine::FrameRenderer::Install(host_->world());
    }
    // Drops the world here, while the base fixture's members still exist.
    void TearDown() override { host_.reset(); }

    /// Orthographic at z = -10 looking along +z; -1..1 of the world fills its target.
    engine::Camera* MakeCamera(const std::string& name, int mask, float depth = 0) {
        engine::SceneObject* o = host_->MakeObject(name);
        o->transform()->SetPosition({0, 0, -10});
        auto* camera = o->AddComponent<engine::Camera>();
        camera->orthographic = true;
        camera->orthographicSize = 1;
        // Seen from z = -10, the clip planes keep z = -9.9 to 90, so things at z = 0 and z = 5 are
        // both in range and only the mask can hide them.
        camera->nearClipPlane = 0.1f;
        camera->farClipPlane = 100;
        camera->clearFlags = engine::CameraClearFlags::SolidColor;
        // Black is what a pixel shows when the mask hides the thing under test.
        camera->backgroundColor = Color::black();
        camera->cullingMask = mask;
        camera->depth = depth;
        return camera;
    }
    /// A red square two units wide at the origin, on `layer`.
    engine::MeshRenderer* MakeMesh(int layer, Color colour = Color(1, 0, 0, 1)) {
        engine::SceneObject* o = host_->MakeObject("Mesh");
        o->SetLayer(layer);
        o->transform()->SetLocalScale({2, 2, 1});
        auto* r = o->AddComponent<engine::MeshRenderer>();
        r->sharedMesh = quad_;
        // Each mesh gets a material of its own, so setting the colour of one leaves the others as
        // they are.
        r->sharedMaterial = std::make_shared<engine::Material>("unlit_color");
        r->sharedMaterial->SetColor(colour);
        return r;
    }
    // Reads a pixel of the screen. PixelAt reads the target that is bound, and a camera with a
    // target texture may have left its own bound, so the screen is bound first.
    Color32 ScreenAt(int x, int y) {
        device().BeginTarget({});
        return PixelAt(x, y);
    }

    std::unique_ptr<testing_support::TestHost> host_;
};

enum class Kind { Mesh, Sprite, WorldCanvas, CameraCanvas };

struct MaskCase {
    const char* name;
    Kind kind;
    // Decides both the camera's mask and the colour expected, so the two cannot disagree.
    bool onTheMask;
};
// Makes a failing case print its name instead of the raw bytes of the struct.
void PrintTo(const MaskCase& c, std::ostream* os) {
    *os << c.name;
}

class CullingMaskKindsTest : public CullingMaskTest,
                             public ::testing::WithParamInterface<MaskCase> {};

TEST_P(CullingMaskKindsTest, DrawnOnlyWhenTheMaskHasItsLayer) {
    const MaskCase& c = GetParam();
    const int layer = 5;
    // On the mask, the camera sees layer 5 alone (1 << 5 = 32). Off it, the camera sees every
    // layer but 5, so a renderer that merely tested for a non-empty mask would fail.
    engine::Camera* camera = MakeCamera("Camera", c.onTheMask ? 1 << layer : ~(1 << layer));
    switch (c.kind) {
        case Kind::Mesh:
            MakeMesh(layer);
            break;
        case Kind::Sprite: {
            auto texture = std::make_shared<engine::Texture2D>(2, 2);
            // Visits (0,0), (1,0), (0,1) and (1,1), so the whole texture is red before Apply.
            for (int i = 0; i < 4; ++i) texture->SetPixel(i % 2, i / 2, Color(1, 0, 0, 1));
            texture->Apply();
            engine::SceneObject* o = host_->MakeObject("Sprite");
            o->SetLayer(layer);
            o->AddComponent<engine::SpriteRenderer>()->sprite =
                engine::Sprite::Create(texture, std::nullopt, {0.5f, 0.5f}, 1);
            break;
        }
        case Kind::WorldCanvas:
        // Both canvas kinds share one set-up and differ only in render mode, so a different result
        // comes from how the mode is drawn.
        case Kind::CameraCanvas: {
            engine::RectTransform* root = ui_test::MakeRect(
                "Canvas", nullptr, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {2, 2}});
            auto* canvas = root->sceneObject()->AddComponent<engine::Canvas>();
            canvas->renderMode = c.kind == Kind::WorldCanvas
                                     ? engine::RenderMode::WorldSpace
                                     : engine::RenderMode::ScreenSpaceCamera;
            canvas->worldCamera = camera;
            canvas->planeDistance = 5;
            // Called once mode, camera and plane distance are set, so the root's rectangle is
            // worked out from their final values.
            canvas->UpdateRootRect();
            engine::RectTransform* panel =
                ui_test::MakeRect("Panel", root->sceneObject(), ui_test::Fill());
            // Only the panel is put on the layer. The canvas object keeps the layer it was made
            // with, so the mask has to be tested against the graphic's own object.
            panel->sceneObject()->SetLayer(layer);
            panel->sceneObject()->AddComponent<engine::Image>()->color = Color(1, 0, 0, 1);
            break;
        }
    }

    host_->Step();

    // The centre pixel lies inside the thing in all four kinds, so black there means it was
    // culled, not missed.
    EXPECT_EQ(ScreenAt(32, 32), c.onTheMask ? kRed : kBlack);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CullingMaskKindsTest,
    ::testing::Values(MaskCase{"MeshOnTheMask", Kind::Mesh, true},
                      MaskCase{"MeshOffTheMask", Kind::Mesh, false},
                      MaskCase{"SpriteOnTheMask", Kind::Sprite, true},
                      MaskCase{"SpriteOffTheMask", Kind::Sprite, false},
                      MaskCase{"WorldCanvasOnTheMask", Kind::WorldCanvas, true},
                      MaskCase{"WorldCanvasOffTheMask", Kind::WorldCanvas, false},
                      MaskCase{"CameraCanvasOnTheMask", Kind::CameraCanvas, true},
                      MaskCase{"CameraCanvasOffTheMask", Kind::CameraCanvas, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The camera screen's set-up: the draw camera paints the brush layer into the paint texture;
// the feed's camera and the rest draw every layer but that one.
TEST_F(CullingMaskTest, OnlyTheDrawCameraDrawsTheBrush) {
    auto paint = std::make_shared<engine::RenderTexture>(kSize, kSize, 1);
    // Depth -1 puts this camera before the feed's at 0, as cameras draw in rising depth.
    engine::Camera* draw = MakeCamera("Draw", 1 << kBrushLayer, -1);
    draw->targetTexture = paint;
    // A depth-only clear leaves the colour alone, so texels the brush misses keep the transparent
    // value the texture was made with.
    draw->clearFlags = engine::CameraClearFlags::Depth;
    MakeCamera("Feed", ~(1 << kBrushLayer), 0);
    engine::MeshRenderer* brush = MakeMesh(kBrushLayer);
    // Half a unit is a quarter of the two-unit view, centred: in a 64-pixel target it covers
    // pixels 24 to 40, so (32, 32) is inside the brush and (4, 4) outside.
    brush->transform()->SetLocalScale({0.5f, 0.5f, 1});
    engine::MeshRenderer* feed = MakeMesh(kFeedLayer, Color(0, 0, 1, 1));
    // The feed lies behind the brush and fills the view. If the feed's camera drew the brush, the
    // screen's centre would be red; if the draw camera drew the feed, texel (4, 4) would be blue.
    feed->transform()->SetPosition({0, 0, 5});

    host_->Step();

    EXPECT_EQ(ScreenAt(32, 32), Color32(0, 0, 255, 255)) << "the screen shows the feed only";
    device().BeginTarget(paint->GetNativeTarget());
    EXPECT_EQ(PixelAt(32, 32), kRed);
    EXPECT_EQ(PixelAt(4, 4), kClear) << "nothing but the brush reaches the paint texture";
}

}  // namespace
}  // namespace render_test

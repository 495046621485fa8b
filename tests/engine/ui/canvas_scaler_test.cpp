/*
 * Checks the scale factor that CanvasScaler computes and how a Canvas applies it to its rectangle.
 * The first tests call ComputeScaleFactor on bare scalers with a given screen size. The later ones
 * build canvases in a running host, change the screen, camera or nesting, and compare world
 * corners with pixels. A canvas's rectangle is in its own units, so pixels are those units times
 * the scale factor.
 */
#include "engine/ui/canvas_scaler.h"

#include <gtest/gtest.h>

#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "tests/engine/ui/ui_test_support.h"

using namespace engine;

namespace {

struct ScaleCase {
    Vector2 screen;
    CanvasScaler::ScreenMatchMode mode;
    // Weight between the two ratios: 0 follows the width, 1 the height. Expand and Shrink rows
    // leave it at 0.
    float match;
    float expected;
};

TEST(CanvasScalerTest, ScaleFactorsAgainstAPortraitReference) {
    using M = CanvasScaler::ScreenMatchMode;
    // sqrt(1.5 * 1.875) and sqrt(10/3 * 0.84375): halfway in log2 space is the geometric mean.
    const ScaleCase cases[] = {
        {{720, 1280}, M::Expand, 0, 1.0f},
        {{1080, 2400}, M::Expand, 0, 1.5f},
        {{2400, 1080}, M::Expand, 0, 0.84375f},
        {{1080, 2400}, M::Shrink, 0, 1.875f},
        {{2400, 1080}, M::Shrink, 0, 3.3333333f},
        {{720, 1280}, M::MatchWidthOrHeight, 0.5f, 1.0f},
        {{1080, 2400}, M::MatchWidthOrHeight, 0.5f, 1.6770510f},
        {{2400, 1080}, M::MatchWidthOrHeight, 0.5f, 1.6770510f},
        {{1080, 2400}, M::MatchWidthOrHeight, 0, 1.5f},
        {{1080, 2400}, M::MatchWidthOrHeight, 1, 1.875f},
    };
    // A 1080 by 2400 screen gives the ratios 1080 / 720 = 1.5 and 2400 / 1280 = 1.875. Expand
    // takes the smaller, so the whole reference area fits; Shrink takes the larger.
    for (const auto& c : cases) {
        CanvasScaler s;
        s.uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
        s.referenceResolution = {720, 1280};
        s.screenMatchMode = c.mode;
        s.matchWidthOrHeight = c.match;
        EXPECT_NEAR(s.ComputeScaleFactor(c.screen), c.expected, 1e-5f)
            << c.screen.x << "x" << c.screen.y << " mode " << static_cast<int>(c.mode) << " match "
            << c.match;
    }
}

TEST(CanvasScalerTest, ConstantModesUseTheSetFactor) {
    CanvasScaler s;
    s.scaleFactor = 2;
    // The mode is left at its default here, and the screen size must have no effect on the result.
    EXPECT_FLOAT_EQ(s.ComputeScaleFactor({1080, 2400}), 2);
    s.uiScaleMode = CanvasScaler::ScaleMode::ConstantPhysicalSize;
    EXPECT_FLOAT_EQ(s.ComputeScaleFactor({1080, 2400}), 2);
}

class CanvasTest : public ui_test::UiTest {};

TEST_F(CanvasTest, OverlayCanvasCoversTheScreenInPixelsAtItsScale) {
    Screen::SetSize(1080, 2400);
    Canvas* canvas = MakeOverlayCanvas();
    auto* scaler = canvas->sceneObject()->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {720, 1280};
    scaler->screenMatchMode = CanvasScaler::ScreenMatchMode::Expand;
    // The step lets the scaler hand its factor to the canvas before anything is measured.
    host->Step();
    RectTransform* rt = canvas->rectTransform();
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.5f);
    // In canvas units the screen is 1080 / 1.5 = 720 wide and 2400 / 1.5 = 1600 high, taller than
    // the reference because Expand adds room.
    EXPECT_NEAR(rt->rect().width, 720, 1e-3f);
    EXPECT_NEAR(rt->rect().height, 1600, 1e-3f);
    Vector3 c[4];
    // Corner 0 is the bottom-left and corner 2 the top-right.
    rt->GetWorldCorners(c);
    EXPECT_NEAR(c[0].x, 0, 1e-3f);
    EXPECT_NEAR(c[0].y, 0, 1e-3f);
    EXPECT_NEAR(c[2].x, 1080, 1e-2f);
    EXPECT_NEAR(c[2].y, 2400, 1e-2f);

    // A child anchored to the top-right corner lands there in screen pixels.
    RectTransform* badge = ui_test::MakeRect("Badge", canvas->sceneObject(),
                                             {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {100, 50}});
    badge->GetWorldCorners(c);
    // The 100 by 50 badge covers 150 by 75 pixels at scale 1.5, so its bottom-left corner is at
    // (930, 2325).
    EXPECT_NEAR(c[0].x, 1080 - 150, 1e-2f);
    EXPECT_NEAR(c[0].y, 2400 - 75, 1e-2f);

    Screen::SetSize(2400, 1080);
    host->Step();
    // The height now limits the scale: 1080 / 1280 = 0.84375, against 2400 / 720 for the width.
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 0.84375f);
    rt->GetWorldCorners(c);
    EXPECT_NEAR(c[2].x, 2400, 1e-2f) << "the canvas follows a screen size change";
}

TEST_F(CanvasTest, CameraCanvasFillsTheViewAtItsPlaneDistance) {
    SceneObject* camObject = SceneObject::Create("Camera");
    auto* cam = camObject->AddComponent<Camera>();
    camObject->transform()->SetPosition({1, 2, 3});
    Canvas* canvas = MakeOverlayCanvas();
    canvas->renderMode = RenderMode::ScreenSpaceCamera;
    canvas->worldCamera = cam;
    canvas->planeDistance = 10;
    // Places the rectangle directly, without a host step.
    canvas->UpdateRootRect();
    Vector3 c[4];
    canvas->rectTransform()->GetWorldCorners(c);
    // Projecting the corners back through the camera should give the edges of the 720 by 1280
    // screen if the canvas fills the view.
    const Vector3 bl = cam->WorldToScreenPoint(c[0]), tr = cam->WorldToScreenPoint(c[2]);
    EXPECT_NEAR(bl.x, 0, 1e-2f);
    EXPECT_NEAR(bl.y, 0, 1e-2f);
    EXPECT_NEAR(tr.x, 720, 1e-2f);
    EXPECT_NEAR(tr.y, 1280, 1e-2f);
    EXPECT_NEAR(bl.z, 10, 1e-3f);
}

TEST_F(CanvasTest, NestedCanvasUsesTheRootsScaleAndOrderUnlessItOverrides) {
    Canvas* root = MakeOverlayCanvas("Root", 3);
    root->SetScaleFactor(2);
    RectTransform* inner = ui_test::MakeRect("Inner", root->sceneObject(), ui_test::Fill());
    auto* nested = inner->sceneObject()->AddComponent<Canvas>();
    EXPECT_FALSE(nested->isRootCanvas());
    EXPECT_EQ(nested->rootCanvas(), root);
    // The nested canvas was given no factor of its own; the 2 comes from its root.
    EXPECT_FLOAT_EQ(nested->scaleFactor(), 2);
    EXPECT_EQ(nested->renderOrder(), 3);
    nested->overrideSorting = true;
    // Its own order counts only with overrideSorting on; until then it reported the root's 3.
    nested->sortingOrder = 9;
    EXPECT_EQ(nested->renderOrder(), 9);
}

}  // namespace

/*
 * Checks where a bar ends up when it has to cover the space between one canvas edge and the 720 x
 * 1280 area that CanvasInSafeArea fits into the canvas. A test host sets the screen, a fitter and
 * a bar share one canvas, and the first host step runs both; the results are read from the bar's
 * RectTransform. Margins, edge and sprite therefore have to be set before that step, because the
 * placement is kept until a refit is requested. The parameterised cases cover plain bars on the
 * four edges, while the single tests cover tiling, margins, update order, missing or invalid setup
 * and refitting.
 */
#include "app/layout/canvas_mask_bar.h"

#include <gtest/gtest.h>

#include "engine/render/sprite.h"
#include "engine/ui/image.h"
#include "tests/app/layout/layout_test_support.h"

using engine::Rect;
using engine::Vector2;
using layout_test::FittedCanvas;
using Anchor = SafeAreaHelper::Anchor;

namespace {

constexpr float kEps = 1e-3f;

struct BarCase {
    // Becomes the last part of the gtest name, so it has to be unique in this suite and use only
    // letters, digits and underscores.
    const char* name;
    int sw, sh;
    // In screen pixels measured from the bottom-left, so Rect(0, 0, 1080, 2100) on a 2400-high
    // screen leaves 300 pixels out at the top. Without a value the whole screen counts as usable.
    std::optional<Rect> safeArea;
    Vorlent::RectOffset deviceSafeRect;  // pixels; on a 720-wide screen also canvas units
    Anchor anchor;
    // Both flags on give the whole gap, strip included. With only useDeviceSafe on, the bar is
    // just the device margin at its edge.
    bool useSafe, useDeviceSafe;
    // The corner is expected in anchorMin, anchorMax and pivot alike. With the two anchors equal,
    // sizeDelta is the bar's full size and the position is its offset from that canvas corner.
    Vector2 position, size, corner;
};

class CanvasMaskBarCaseTest : public ::testing::TestWithParam<BarCase> {};

TEST_P(CanvasMaskBarCaseTest, CoversItsEdgeOfTheFittedCanvas) {
    const BarCase& c = GetParam();
    auto host = layout_test::HostAt(c.sw, c.sh, c.safeArea);
    FittedCanvas fitted;
    // Has to be set before the step below, since the fitter reads its margins once, when it fits.
    fitted.fit->deviceSafeRect = c.deviceSafeRect;
    engine::RectTransform* rect = layout_test::MakeRect("Bar", fitted.canvas->sceneObject());
    auto* bar = rect->sceneObject()->AddComponent<Vorlent::CanvasMaskBar>();
    bar->anchor = c.anchor;
    bar->useSafe = c.useSafe;
    bar->useDeviceSafe = c.useDeviceSafe;
    host->Step();

    EXPECT_NEAR(rect->anchoredPosition.x, c.position.x, kEps);
    EXPECT_NEAR(rect->anchoredPosition.y, c.position.y, kEps);
    EXPECT_NEAR(rect->sizeDelta.x, c.size.x, 0.01f);
    EXPECT_NEAR(rect->sizeDelta.y, c.size.y, 0.01f);
    EXPECT_EQ(rect->anchorMin, c.corner);
    EXPECT_EQ(rect->anchorMax, c.corner);
    EXPECT_EQ(rect->pivot, c.corner);
    // The bar has no image here, so nothing is tiled and its size alone has to cover the gap.
    EXPECT_EQ(rect->localScale(), engine::Vector3(1, 1, 1));
}

// The phone cases scale by 1080 / 720 = 1.5, so the canvas is 1600 units high and (1600 - 1280) /
// 2 = 160 stay free at each end. The notch takes 300 pixels, or 200 units, which is 40 more than
// that; the area moves down by half of it, leaving 180 above and 140 below. The landscape cases
// scale by 1080 / 1280 = 0.84375, so each side gap is 2844.44 / 2 - 360 = 1062.22 units.
INSTANTIATE_TEST_SUITE_P(
    Edges, CanvasMaskBarCaseTest,
    ::testing::Values(
        BarCase{"TopOfATallPhone",
                1080,
                2400,
                {},
                {},
                Anchor::Top,
                true,
                true,
                {0, 0},
                {720, 160},
                {0, 1}},
        BarCase{"BottomOfATallPhone",
                1080,
                2400,
                {},
                {},
                Anchor::Bottom,
                true,
                true,
                {0, 0},
                {720, 160},
                {0, 0}},
        BarCase{"TopUnderANotch",
                1080,
                2400,
                Rect(0, 0, 1080, 2100),
                {},
                Anchor::Top,
                true,
                true,
                {0, 0},
                {720, 180},
                {0, 1}},
        BarCase{"BottomBelowANotchedArea",
                1080,
                2400,
                Rect(0, 0, 1080, 2100),
                {},
                Anchor::Bottom,
                true,
                true,
                {0, 0},
                {720, 140},
                {0, 0}},
        BarCase{"LeftOfALandscapeScreen",
                2400,
                1080,
                {},
                {},
                Anchor::Left,
                true,
                true,
                {0, 0},
                {2400 / 0.84375f / 2 - 360, 1280},
                {0, 0}},
        BarCase{"RightOfALandscapeScreen",
                2400,
                1080,
                {},
                {},
                Anchor::Right,
                true,
                true,
                {0, 0},
                {2400 / 0.84375f / 2 - 360, 1280},
                {1, 0}},
        // Only the device strip: 30 margin pixels on a screen of 720 are 30 canvas units.
        BarCase{"LeftDeviceStripOnly",
                720,
                1280,
                {},
                {30, 0, 0, 0},
                Anchor::Left,
                false,
                true,
                {0, 0},
                {30, 1280},
                {0, 0}}),
    [](const ::testing::TestParamInfo<BarCase>& info) { return std::string(info.param.name); });

// Keeps the host and canvas of one test alive together. Members are destroyed in reverse order, so
// the fitted canvas goes before the host it was created under; rect and bar are plain pointers
// that own nothing.
struct Scene {
    std::unique_ptr<testing_support::TestHost> host;
    std::unique_ptr<FittedCanvas> fitted;
    engine::RectTransform* rect = nullptr;
    Vorlent::CanvasMaskBar* bar = nullptr;
};

// Builds the scene without stepping it, so the caller can still choose the edge, flags and sprite
// before the first placement. The device margins are in pixels, in the order left, right, top,
// bottom.
std::unique_ptr<Scene> BarOn(int sw, int sh, Vorlent::RectOffset device) {
    auto s = std::make_unique<Scene>();
    s->host = layout_test::HostAt(sw, sh);
    s->fitted = std::make_unique<FittedCanvas>();
    s->fitted->fit->deviceSafeRect = device;
    s->rect = layout_test::MakeRect("Bar", s->fitted->canvas->sceneObject());
    s->bar = s->rect->sceneObject()->AddComponent<Vorlent::CanvasMaskBar>();
    return s;
}

// Asks the fitter for the full gap at an edge, device area included. It gives the expected value
// where margins also affect the fit, and is meaningful only after the host has stepped.
Vector2 WholeGap(const Vorlent::CanvasInSafeArea& fit, Anchor edge) {
    Vector2 position, size;
    Vorlent::CanvasInSafeArea::GetOutRect(position, size, edge, true, true, true, fit, true);
    return size;
}

TEST(CanvasMaskBarTest, TheGapWithoutTheStripStaysClearOfTheStripsAtItsEnds) {
    // 720 x 1600: one pixel is one canvas unit, so the margins read as given.
    auto s = BarOn(720, 1600, {10, 20, 50, 0});
    // The top bar hangs from the top-left corner, so clearing the 50-unit strip makes y negative.
    // Its width loses the side strips at both ends: 720 - 10 - 20 = 690.
    s->bar->anchor = Anchor::Top;
    s->bar->useDeviceSafe = false;
    s->host->Step();
    EXPECT_NEAR(s->rect->anchoredPosition.x, 10, kEps);
    EXPECT_NEAR(s->rect->anchoredPosition.y, -50, kEps);
    EXPECT_NEAR(s->rect->sizeDelta.x, 720 - 30, kEps);
    EXPECT_NEAR(s->rect->sizeDelta.y, WholeGap(*s->fitted->fit, Anchor::Top).y - 50, kEps);

    // The same rule turned by a quarter: the left bar stands on the bottom-left corner, so the
    // bottom strip lifts it by 20 and its length is 1600 - 50 - 20 = 1530. There is no left
    // margin, so x stays 0.
    auto l = BarOn(720, 1600, {0, 0, 50, 20});
    l->bar->anchor = Anchor::Left;
    l->bar->useDeviceSafe = false;
    l->host->Step();
    EXPECT_NEAR(l->rect->anchoredPosition.x, 0, kEps);
    EXPECT_NEAR(l->rect->anchoredPosition.y, 20, kEps);
    EXPECT_NEAR(l->rect->sizeDelta.y, 1600 - 70, kEps) << "from 20 above the bottom to 50 below "
                                                          "the top";
}

TEST(CanvasMaskBarTest, ATiledBarKeepsItsSizeOnScreenWithBoundedTiles) {
    // 720 x 160 top bar, 32 x 32 sprite at one pixel per canvas unit: 5 tiles across decide
    // over 22.5 / 10 along.
    auto s = BarOn(1080, 2400, {});
    // The scale is the larger of 160 / 32 = 5, which fits one tile across the bar, and 720 / 32 /
    // 10 = 2.25, which keeps it to ten tiles along. The size is divided by that scale, 720 / 5 =
    // 144 and 160 / 5 = 32, so the bar still covers 720 x 160 on screen.
    s->bar->anchor = Anchor::Top;
    auto* image = s->rect->sceneObject()->AddComponent<engine::Image>();
    image->type = engine::Image::Type::Tiled;
    image->sprite = std::make_shared<engine::Sprite>();
    image->sprite->rect = Rect(0, 0, 32, 32);
    image->sprite->pixelsPerUnit = 100;  // the canvas's reference: one pixel a unit
    s->host->Step();
    EXPECT_NEAR(s->rect->sizeDelta.x, 144, kEps);
    EXPECT_NEAR(s->rect->sizeDelta.y, 32, kEps);
    EXPECT_NEAR(s->rect->localScale().x, 5, kEps);
    EXPECT_NEAR(s->rect->localScale().y, 5, kEps);

    // Not tiled: stretched at scale 1.
    auto plain = BarOn(1080, 2400, {});
    plain->bar->anchor = Anchor::Top;
    // Uses the same sprite but leaves the image type alone, so the tiled type, not the presence of
    // a sprite, is what brings in the scaling.
    plain->rect->sceneObject()->AddComponent<engine::Image>()->sprite = image->sprite;
    plain->host->Step();
    EXPECT_EQ(plain->rect->sizeDelta, Vector2(720, 160));
    EXPECT_EQ(plain->rect->localScale(), engine::Vector3(1, 1, 1));
}

TEST(CanvasMaskBarTest, OnALandscapeScreenEachSideBarTilesAWideSpriteOverItsOwnGap) {
    // 2400 x 1080: the canvas is 2844.44 x 1280 units. A 160-unit margin on the left moves
    // the 720-wide area 80 to the right: the left gap is 1142.22 wide, the right one 982.22.
    // The sprite is 64 x 16. On the left 10 tiles along allow 17.85 across's scale; on the
    // right only one tile along is allowed, so that bound decides: scale 1280 / 16.
    const float canvasW = 2400 / 0.84375f;
    // Half the canvas is 1422.22 units and half the area 360, so a centred area would leave
    // 1062.22 on each side; the shift adds 80 on the left and takes 80 off on the right.
    const float leftGap = canvasW / 2 + 80 - 360, rightGap = canvasW / 2 - 80 - 360;
    struct Side {
        Anchor anchor;
        float maxTiles;
        float gap, scale;
        Vector2 corner;
    };
    // On the left, 1142.22 / 64 = 17.85 beats the length bound 1280 / 16 / 10 = 8, so exactly one
    // tile fits across. On the right, 982.22 / 64 = 15.35 loses to 1280 / 16 / 1 = 80, so one tile
    // fills the length and less than one shows across.
    for (const Side& side : {Side{Anchor::Left, 10, leftGap, leftGap / 64, {0, 0}},
                             Side{Anchor::Right, 1, rightGap, 1280 / 16.0f, {1, 0}}}) {
        SCOPED_TRACE(side.anchor == Anchor::Left ? "left" : "right");
        auto s = BarOn(2400, 1080, {});
        // A fixed margin shifts the area by half its size even though the side gap could hold it,
        // unlike a safe-area notch inside the gap, which moves nothing.
        s->fitted->fit->safeRect = {160, 0, 0, 0};
        s->bar->anchor = side.anchor;
        s->bar->maxTileSize = side.maxTiles;
        auto* image = s->rect->sceneObject()->AddComponent<engine::Image>();
        image->type = engine::Image::Type::Tiled;
        image->sprite = std::make_shared<engine::Sprite>();
        image->sprite->rect = Rect(0, 0, 64, 16);
        image->sprite->pixelsPerUnit = 100;  // one pixel a canvas unit
        s->host->Step();

        EXPECT_NEAR(s->rect->localScale().x, side.scale, kEps);
        EXPECT_NEAR(s->rect->localScale().y, side.scale, kEps);
        // The size before scaling differs per side, so only its product with the scale can be
        // compared with the gap.
        EXPECT_NEAR(s->rect->sizeDelta.x * side.scale, side.gap, 0.01f) << "kept on screen";
        EXPECT_NEAR(s->rect->sizeDelta.y * side.scale, 1280, 0.01f);
        EXPECT_EQ(s->rect->anchoredPosition, Vector2(0, 0));
        EXPECT_EQ(s->rect->anchorMin, side.corner);
        EXPECT_EQ(s->rect->pivot, side.corner);
    }
}

TEST(CanvasMaskBarTest, ABarThatRunsBeforeItsFitterStillCoversTheFittedGap) {
    // The canvas's scaler starts at constant pixels: a bar that read the canvas before the
    // fitter set the scaling would see a canvas of 1080 x 2400 units.
    auto host = layout_test::HostAt(1080, 2400);
    // Built by hand instead of with FittedCanvas, because the order in which the components are
    // added is what this test is about.
    engine::RectTransform* root = layout_test::MakeRect("Canvas", nullptr);
    root->sceneObject()->AddComponent<engine::Canvas>();
    root->sceneObject()->AddComponent<engine::CanvasScaler>();
    engine::RectTransform* rect = layout_test::MakeRect("Bar", root->sceneObject());
    rect->sceneObject()->AddComponent<Vorlent::CanvasMaskBar>()->anchor = Anchor::Top;
    root->sceneObject()->AddComponent<Vorlent::CanvasInSafeArea>();  // wakes after the bar
    host->Step();
    // A width of 720 rather than 1080 shows that the 1.5 scaling was in place when the bar was
    // measured.
    EXPECT_NEAR(rect->sizeDelta.x, 720, kEps);
    EXPECT_NEAR(rect->sizeDelta.y, 160, kEps);
}

TEST(CanvasMaskBarTest, AnAnchorOutsideTheEdgesGivesNothingAndKeepsTheAnchors) {
    auto s = BarOn(1080, 2400, {});
    s->bar->anchor = static_cast<Anchor>(7);
    // These values match none of the edge corners, so a bar that fell back to some edge would be
    // noticed.
    s->rect->anchorMin = {0.25f, 0.25f};
    s->rect->anchorMax = {0.75f, 0.75f};
    s->rect->pivot = {0.1f, 0.9f};
    s->host->Step();
    EXPECT_EQ(s->rect->sizeDelta, Vector2(0, 0));
    EXPECT_EQ(s->rect->anchoredPosition, Vector2(0, 0));
    EXPECT_EQ(s->rect->anchorMin, Vector2(0.25f, 0.25f));
    EXPECT_EQ(s->rect->anchorMax, Vector2(0.75f, 0.75f));
    EXPECT_EQ(s->rect->pivot, Vector2(0.1f, 0.9f));
}

TEST(CanvasMaskBarTest, WithoutAFitterOnItsCanvasOnlyTheCornerIsSet) {
    auto host = layout_test::HostAt(1080, 2400);
    engine::RectTransform* root = layout_test::MakeRect("Canvas", nullptr);
    root->sceneObject()->AddComponent<engine::Canvas>();
    engine::RectTransform* rect = layout_test::MakeRect("Bar", root->sceneObject());
    // Values a placement would overwrite, so finding them unchanged shows that the bar skipped its
    // position and size.
    rect->anchoredPosition = {3, 4};
    rect->sizeDelta = {50, 60};
    auto* bar = rect->sceneObject()->AddComponent<Vorlent::CanvasMaskBar>();
    bar->anchor = Anchor::Right;
    host->Step();
    EXPECT_EQ(rect->anchoredPosition, Vector2(3, 4));
    EXPECT_EQ(rect->sizeDelta, Vector2(50, 60));
    // The corner depends only on the chosen edge, so it can be set without a fitter: bottom-right
    // for Right.
    EXPECT_EQ(rect->anchorMin, Vector2(1, 0));
    EXPECT_EQ(rect->pivot, Vector2(1, 0));
}

TEST(CanvasMaskBarTest, ARefitRequestPlacesTheBarForTheNewScreen) {
    auto s = BarOn(1080, 2400, {});
    s->bar->anchor = Anchor::Top;
    s->host->Step();
    ASSERT_NEAR(s->rect->sizeDelta.y, 160, kEps);
    // The aspect ratio is the same, so the canvas stays 720 x 1600 units and only the new safe
    // area can change the bar.
    engine::Screen::SetSize(720, 1600);
    engine::Screen::SetSafeArea(Rect(0, 0, 720, 1400));
    s->host->Step();
    EXPECT_NEAR(s->rect->sizeDelta.y, 160, kEps) << "placed once";
    engine::Screen::RequestRefit();
    s->host->Step();
    // The top 200 pixels are now 200 units, 40 more than the 160 gap; half of that is added,
    // giving 180.
    EXPECT_NEAR(s->rect->sizeDelta.y, 180, kEps) << "now with the 200-unit notch, 40 past the gap";
}

}  // namespace

#include "app/layout/canvas_in_safe_area.h"

#include <gtest/gtest.h>

#include "tests/app/layout/layout_test_support.h"

using engine::Rect;
using engine::Vector2;
using layout_test::FittedCanvas;
using Anchor = SafeAreaHelper::Anchor;

namespace {

// For positions and scales. Sizes get 0.01f, since they run into the thousands, where a float's
// own steps are already about 0.00024.
constexpr float kEps = 1e-3f;

// One screen and the fit expected on it. The screen size and safe area are in pixels, the margins
// and results in canvas units. The factor is the smaller of sw / 720 and sh / 1280, and the canvas
// is the screen divided by it: 1080 x 2400 gives min(1.5, 1.875) = 1.5 and a canvas of 720 x 1600.
// The scale is the further shrinking of the target that the margins force.
struct FitCase {
    const char* name;
    int sw, sh;
    std::optional<Rect> safeArea;  // none: the whole screen
    Vorlent::RectOffset safeRect;
    float factor;
    Vector2 canvas;
    float scale;
    // Offset of the target from the canvas centre, with y upwards: a notch at the top gives a
    // negative y.
    Vector2 anchored;
    // Gaps between canvas edge and fitted area (left, right, top, bottom), without and with the
    // device safe area counted.
    float plainGaps[4];
    float deviceGaps[4];
};

class CanvasFitTest : public ::testing::TestWithParam<FitCase> {};

Vector2 Gap(const Vorlent::CanvasInSafeArea& fit, Anchor edge, bool withDevice) {
    // Values no case expects, so a GetOutRect that left its outputs unwritten would fail the
    // checks.
    Vector2 position{99, 99}, size{99, 99};
    Vorlent::CanvasInSafeArea::GetOutRect(position, size, edge, true, true, true, fit, withDevice);
    EXPECT_EQ(position, Vector2(0, 0)) << "the whole gap starts at its corner";
    return size;
}

TEST_P(CanvasFitTest, FitsTheDesignIntoTheScreenOnceAfterTheFirstUpdates) {
    const FitCase& c = GetParam();
    auto host = layout_test::HostAt(c.sw, c.sh, c.safeArea);
    FittedCanvas fitted;
    // Set before the first step; a later change would go unseen until a refit is requested.
    fitted.fit->safeRect = c.safeRect;
    host->Step();

    EXPECT_NEAR(fitted.canvas->scaleFactor(), c.factor, kEps);
    EXPECT_NEAR(fitted.size().x, c.canvas.x, 0.01f);
    EXPECT_NEAR(fitted.size().y, c.canvas.y, 0.01f);
    EXPECT_NEAR(fitted.fit->GetSafeScale(true), c.scale, kEps);

    const engine::RectTransform& t = *fitted.target;
    EXPECT_NEAR(t.anchoredPosition.x, c.anchored.x, kEps);
    EXPECT_NEAR(t.anchoredPosition.y, c.anchored.y, kEps);
    // The target keeps its design size in every case. Shrinking shows in localScale alone, equal
    // in x and y, so the design keeps its shape.
    EXPECT_EQ(t.sizeDelta, Vector2(720, 1280));
    EXPECT_EQ(t.anchorMin, Vector2(0.5f, 0.5f));
    EXPECT_EQ(t.anchorMax, Vector2(0.5f, 0.5f));
    EXPECT_EQ(t.pivot, Vector2(0.5f, 0.5f));
    EXPECT_NEAR(t.localScale().x, c.scale, kEps);
    EXPECT_NEAR(t.localScale().y, c.scale, kEps);
    EXPECT_EQ(t.localScale().z, 1);

    const Anchor edges[4] = {Anchor::Left, Anchor::Right, Anchor::Top, Anchor::Bottom};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Left and right bars have their thickness in x and span the canvas height; top and bottom
        // bars are the other way round.
        const bool across = i < 2;
        const Vector2 plain = Gap(*fitted.fit, edges[i], false);
        const Vector2 device = Gap(*fitted.fit, edges[i], true);
        EXPECT_NEAR(across ? plain.x : plain.y, c.plainGaps[i], 0.01f);
        EXPECT_NEAR(across ? device.x : device.y, c.deviceGaps[i], 0.01f);
        EXPECT_NEAR(across ? device.y : device.x, across ? c.canvas.y : c.canvas.x, 0.01f)
            << "a bar spans the whole edge";
    }
}

// The factor is 1080 / 1280 = 0.84375, so the canvas is about 2844.4 units wide and leaves about
// 1062.2 on either side of the 720-unit design.
const float kWide = 2400 / 0.84375f;  // the canvas width of a 2400 x 1080 screen

INSTANTIATE_TEST_SUITE_P(
    Screens, CanvasFitTest,
    ::testing::Values(
        FitCase{
            "DesignSize", 720, 1280, {}, {}, 1, {720, 1280}, 1, {0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        FitCase{"TallPhone",
                1080,
                2400,
                {},
                {},
                1.5f,
                {720, 1600},
                1,
                {0, 0},
                {0, 0, 160, 160},
                {0, 0, 160, 160}},
        // A 300-pixel notch is 200 canvas units, 40 past the 160 the aspect leaves free.
        FitCase{"TallPhoneWithANotch",
                1080,
                2400,
                Rect(0, 0, 1080, 2100),
                {},
                1.5f,
                {720, 1600},
                1,
                {0, -20},
                {0, 0, 160, 160},
                {0, 0, 180, 140}},
        FitCase{"Landscape",
                2400,
                1080,
                {},
                {},
                0.84375f,
                {kWide, 1280},
                1,
                {0, 0},
                {kWide / 2 - 360, kWide / 2 - 360, 0, 0},
                {kWide / 2 - 360, kWide / 2 - 360, 0, 0}},
        // A notch at the side of a landscape screen lies inside the side gap: nothing moves.
        FitCase{"LandscapeWithANotchInTheGap",
                2400,
                1080,
                Rect(120, 0, 2280, 1080),
                {},
                0.84375f,
                {kWide, 1280},
                1,
                {0, 0},
                {kWide / 2 - 360, kWide / 2 - 360, 0, 0},
                {kWide / 2 - 360, kWide / 2 - 360, 0, 0}},
        // 40 units on the left only: the area shrinks to 680 wide and moves 20 to the right.
        FitCase{"FixedMarginOnTheLeft",
                720,
                1280,
                {},
                {40, 0, 0, 0},
                1,
                {720, 1280},
                680 / 720.0f,
                {20, 0},
                {40, 0, 640 - 680 / 720.0f * 640, 640 - 680 / 720.0f * 640},
                {40, 0, 640 - 680 / 720.0f * 640, 640 - 680 / 720.0f * 640}},
        // A 60-pixel strip at the bottom of a design-size screen: the area shrinks and moves
        // up clear of it; with the device area counted the bottom bar is the strip and the
        // sides get what the shrinking freed.
        FitCase{"DesignSizeWithABottomStrip",
                720,
                1280,
                Rect(0, 60, 720, 1220),
                {},
                1,
                {720, 1280},
                1220 / 1280.0f,
                {0, 30},
                {0, 0, 0, 0},
                {(720 - 1220 / 1280.0f * 720) / 2, (720 - 1220 / 1280.0f * 720) / 2, 0, 60}},
        // A 60-pixel inset on the left of a design-size screen, where the aspect leaves no
        // side gap: the area shrinks and moves right clear of it, the left bar is the inset.
        FitCase{"DesignSizeWithALeftInset",
                720,
                1280,
                Rect(60, 0, 660, 1280),
                {},
                1,
                {720, 1280},
                660 / 720.0f,
                {30, 0},
                {0, 0, 0, 0},
                {60, 0, 640 - 660 / 720.0f * 640, 640 - 660 / 720.0f * 640}}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

TEST(CanvasInSafeAreaTest, ARotationAfterTheFirstFrameDoesNotRefitButARefitRequestDoes) {
    auto host = layout_test::HostAt(1080, 2400, Rect(0, 0, 1080, 2100));
    FittedCanvas fitted;
    host->Step();
    // Confirms the notch's shift first; without it, the later check that the position is kept
    // would prove nothing.
    ASSERT_NEAR(fitted.target->anchoredPosition.y, -20, kEps);

    engine::Screen::SetSize(2400, 1080);
    // With the notch gone a refit would give 0, so the -20 below can only come from the first fit.
    engine::Screen::SetSafeArea({});
    host->Step(3);
    EXPECT_NEAR(fitted.target->anchoredPosition.y, -20, kEps) << "fitted once, kept";

    // What the desktop host does after its window was resized.
    engine::Screen::RequestRefit();
    host->Step();
    EXPECT_NEAR(fitted.target->anchoredPosition.y, 0, kEps);
    EXPECT_NEAR(fitted.size().x, kWide, 0.01f);
    host->Step(3);
    EXPECT_NEAR(fitted.target->anchoredPosition.y, 0, kEps) << "one refit per request";
}

TEST(CanvasInSafeAreaTest, AFitterThatIsInactiveWhenTheRefitIsAskedFitsWhenItShowsAgain) {
    auto host = layout_test::HostAt(1080, 2400, Rect(0, 0, 1080, 2100));
    FittedCanvas fitted;
    host->Step();
    fitted.canvas->sceneObject()->SetActive(false);
    engine::Screen::SetSafeArea({});
    // Asked while the canvas is off. The step that follows passes without a fit, yet the request
    // must still count once the canvas is active again.
    engine::Screen::RequestRefit();
    host->Step();
    EXPECT_NEAR(fitted.target->anchoredPosition.y, -20, kEps);
    fitted.canvas->sceneObject()->SetActive(true);
    host->Step(2);
    EXPECT_NEAR(fitted.target->anchoredPosition.y, 0, kEps);
}

TEST(CanvasInSafeAreaTest, WithoutATargetOnlyTheScalingIsSet) {
    auto host = layout_test::HostAt(1080, 2400);
    // Built without a target. The scaler must still be set up, and its Expand mode takes the
    // smaller ratio, 1080 / 720 = 1.5.
    FittedCanvas fitted(false);
    host->Step();
    EXPECT_EQ(fitted.scaler->uiScaleMode, engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    EXPECT_EQ(fitted.scaler->screenMatchMode, engine::CanvasScaler::ScreenMatchMode::Expand);
    EXPECT_EQ(fitted.scaler->referenceResolution, Vector2(720, 1280));
    EXPECT_NEAR(fitted.canvas->scaleFactor(), 1.5f, kEps);
}

TEST(CanvasInSafeAreaTest, DeviceMarginsInPixelsAreConvertedToCanvasUnits) {
    // 1080 pixels across 720 units: 30 pixels are 20 units, 31 pixels 20.67, cut to 20.
    auto host = layout_test::HostAt(1080, 2400);
    FittedCanvas fitted;
    fitted.fit->deviceSafeRect = {30, 31, 45, 0};
    fitted.fit->safeRect = {5, 0, 0, 7};
    host->Step();
    // The first flag counts safeRect, the second the device margins. With both on they add up
    // after conversion: 5 + 20 = 25 on the left.
    const auto device = fitted.fit->GetSafeRectOffset(false, true, false);
    EXPECT_EQ(device.left, 20);
    EXPECT_EQ(device.right, 20);
    EXPECT_EQ(device.top, 30);
    EXPECT_EQ(device.bottom, 0);
    const auto both = fitted.fit->GetSafeRectOffset(true, true, false);
    EXPECT_EQ(both.left, 25);
    EXPECT_EQ(both.bottom, 7);
    // Only the imbalance between opposite sides is returned: (25 - 20) / 2 = 2.5 on the left and
    // (30 - 7) / 2 = 11.5 at the top, with 0 on the smaller sides.
    const auto excess = fitted.fit->GetSafeRectOffset2(true, true, false);
    EXPECT_NEAR(excess.left, 2.5f, kEps) << "half the difference, on the larger side";
    EXPECT_EQ(excess.right, 0);
    EXPECT_NEAR(excess.top, 11.5f, kEps);
    EXPECT_EQ(excess.bottom, 0);
}

}  // namespace

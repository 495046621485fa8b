/*
 * Checks the arithmetic between a requested window size, the display it must fit and the screen
 * drawn inside it. The tests go from shrinking a window, to finding the screen size for a resized
 * one, to turning window points into screen points and scaling a safe area. They pass plain
 * numbers in, so no window has to be opened.
 */
#include "engine/host/window_fit.h"

#include <gtest/gtest.h>

using engine::Rect;
using engine::SafeAreaFor;
using engine::WindowFit;

namespace {

TEST(WindowFit, AWindowTooBigForTheDisplayIsScaledDownWithItsShape) {
    struct Case {
        int w, h, areaW, areaH;
        int windowW, windowH;
    };
    // The smaller of the two ratios, capped at 1, scales both sides: 1024 / 1280 = 0.8 turns 720 x
    // 1280 into 576 x 1024. In the last row 720 * 0.78125 = 562.5 becomes 562.
    const Case cases[] = {
        {540, 960, 1280, 1024, 540, 960},    // fits: as asked
        {720, 1280, 1280, 1024, 576, 1024},  // too tall
        {2000, 800, 1280, 1024, 1280, 512},  // too wide
        {720, 1280, 0, 0, 720, 1280},        // display unknown: as asked
        {720, 1280, 1280, 1000, 562, 1000},  // never past the display, rounding down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const WindowFit fit = WindowFit::ForDisplay(c.w, c.h, c.areaW, c.areaH);
        EXPECT_EQ(fit.windowWidth, c.windowW);
        EXPECT_EQ(fit.windowHeight, c.windowH);
        EXPECT_LE(fit.scale, 1.0f);
    }
}

TEST(WindowFit, TheScreenFollowsAResizedWindowAtTheWindowsScale) {
    const WindowFit fit = WindowFit::ForDisplay(720, 1280, 1280, 1024);  // scale 0.8
    int w = 0, h = 0;
    fit.ScreenFor(576, 1024, w, h);
    EXPECT_EQ(w, 720);
    EXPECT_EQ(h, 1280);
    // Both sides are divided by the scale, 800 / 0.8 = 1000 and 600 / 0.8 = 750, so the screen
    // takes the window's new shape.
    fit.ScreenFor(800, 600, w, h);
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 750);
    const WindowFit fits = WindowFit::ForDisplay(540, 960, 1280, 1024);
    fits.ScreenFor(600, 700, w, h);
    EXPECT_EQ(w, 600);
    EXPECT_EQ(h, 700);
}

TEST(WindowFit, WindowPointsMapOntoTheScaledScreen) {
    struct Case {
        const char* what;
        int x, y, windowW, windowH, drawableW, drawableH, screenW, screenH;
        float sx, sy;
    };
    // Window y runs down and screen y runs up, hence 960 - 20 = 940. In the last two rows a
    // picture 200 wide is centred in 700, which leaves (700 - 200) / 2 = 250 on the left, so
    // window x 250 is screen x 0.
    const Case cases[] = {
        {"same size: flipped", 10, 20, 540, 960, 540, 960, 540, 960, 10, 940},
        {"window at 0.8 of the screen", 576, 1024, 576, 1024, 576, 1024, 720, 1280, 720, 0},
        {"window at 0.8, top-left", 0, 0, 576, 1024, 576, 1024, 720, 1280, 0, 1280},
        {"window at 0.8, middle", 288, 512, 576, 1024, 576, 1024, 720, 1280, 360, 640},
        {"high density drawable", 100, 100, 540, 960, 1080, 1920, 1080, 1920, 200, 1720},
        // A window wider than the screen's shape: bars left and right of the picture.
        {"bars at the sides", 250, 0, 700, 400, 700, 400, 200, 400, 0, 400},
        {"bars at the sides, far edge", 450, 400, 700, 400, 700, 400, 200, 400, 200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const engine::Vector2 p = engine::WindowToScreen(
            c.x, c.y, c.windowW, c.windowH, c.drawableW, c.drawableH, c.screenW, c.screenH);
        EXPECT_NEAR(p.x, c.sx, 1e-3f);
        EXPECT_NEAR(p.y, c.sy, 1e-3f);
    }
}

TEST(WindowFit, AGivenSafeAreaIsScaledWithTheScreen) {
    const Rect notch(0, 40, 720, 1160);
    const Rect same = SafeAreaFor(notch, 720, 1280, 720, 1280);
    EXPECT_EQ(same, notch);
    const Rect half = SafeAreaFor(notch, 720, 1280, 360, 640);
    EXPECT_EQ(half, Rect(0, 20, 360, 580));
    // The axes scale separately, here by 2 across and by 1 in height.
    const Rect wide = SafeAreaFor(notch, 720, 1280, 1440, 1280);
    EXPECT_EQ(wide, Rect(0, 40, 1440, 1160));
    EXPECT_EQ(SafeAreaFor(std::nullopt, 720, 1280, 500, 600), Rect(0, 0, 500, 600))
        << "none given: the whole screen";
}

}  // namespace

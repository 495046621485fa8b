/*
 * Checks how the static screen state derives its orientation and safe area from the size, and that
 * a refused size changes nothing.
 */
#include "engine/platform/screen.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"

namespace engine {
namespace {

class ScreenTest : public ::testing::Test {
protected:
    // Screen's state outlives a test, so it is reset on both sides: these tests rely on the
    // defaults, and later ones must not inherit their sizes.
    void SetUp() override { Screen::Reset(); }
    void TearDown() override { Screen::Reset(); }
};

TEST_F(ScreenTest, OrientationFollowsTheSize) {
    struct Case {
        int w, h;
        ScreenOrientation expected;
    };
    // A square counts as portrait: 800 x 800 is not wider than high.
    for (const Case& c :
         {Case{540, 960, ScreenOrientation::Portrait}, Case{800, 800, ScreenOrientation::Portrait},
          Case{1280, 720, ScreenOrientation::LandscapeLeft}}) {
        Screen::SetSize(c.w, c.h);
        EXPECT_EQ(Screen::width(), c.w);
        EXPECT_EQ(Screen::height(), c.h);
        EXPECT_EQ(Screen::orientation(), c.expected) << c.w << "x" << c.h;
    }
}

TEST_F(ScreenTest, SafeAreaDefaultsToTheWholeScreenAndFollowsItsSize) {
    Screen::SetSize(720, 1280);
    EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 720, 1280));
    Screen::SetSafeArea({0, 48, 720, 1180});
    // An area set explicitly keeps its pixels through a resize; it is not scaled.
    Screen::SetSize(1080, 1920);
    EXPECT_EQ(Screen::safeArea(), Rect(0, 48, 720, 1180));
    // An empty rect drops the override.
    Screen::SetSafeArea({});
    EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 1080, 1920));
}

TEST_F(ScreenTest, BadSizeIsRefusedAndLogged) {
    LogCapture cap;
    Screen::SetSize(0, 100);
    EXPECT_TRUE(cap.Contains("Screen::SetSize(): size must be positive, got 0 x 100"));
    // Still the size after Reset(): the valid height 100 is not taken alone.
    EXPECT_EQ(Screen::width(), 540);
    EXPECT_EQ(Screen::height(), 960);
}

TEST_F(ScreenTest, SleepTimeoutAndDpi) {
    EXPECT_EQ(Screen::sleepTimeout(), SleepTimeout::SystemSetting);
    Screen::SetSleepTimeout(SleepTimeout::NeverSleep);
    EXPECT_EQ(Screen::sleepTimeout(), -1);
    EXPECT_EQ(Screen::dpi(), 96.0f);
}

}  // namespace
}  // namespace engine

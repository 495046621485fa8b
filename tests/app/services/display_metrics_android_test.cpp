// The display's metrics read from Android's DisplayMetrics through the Java bridge: the
// calls, the seven values, keeping them, and a failing read.
#include "app/services/display_metrics_android.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/recording_java_bridge.h"

namespace {

using testing_support::RecordingJavaBridge;

// Runs DisplayMetricsAndroid against a recorded Java bridge. The values it reads are kept in
// static state, so each test starts and ends with Forget().
class DisplayMetricsAndroidBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        DisplayMetricsAndroid::Forget();
        NewBridge();
    }
    void TearDown() override {
        // The count lives in the bridge, so it is checked before the bridge goes.
        EXPECT_EQ(bridge->liveReferences(), 0) << "every Java reference is released";
        bridge.reset();
        DisplayMetricsAndroid::Forget();  // later tests see the desktop values again
    }

    // A phone of 1080 x 2340 pixels at 420 dpi with the font size at 120 %.
    void NewBridge() {
        // On a second call the new bridge is built before the assignment destroys the old one, so
        // the two overlap for a moment.
        bridge = std::make_unique<RecordingJavaBridge>();
        // The densities agree with each other: 420 / 160 = 2.625, and 2.625 * 1.2 = 3.15.
        bridge->Answer("density", 2.625f);
        bridge->Answer("densityDpi", 420);
        bridge->Answer("heightPixels", 2340);
        bridge->Answer("widthPixels", 1080);
        bridge->Answer("scaledDensity", 3.15f);
        bridge->Answer("xdpi", 409.432f);
        bridge->Answer("ydpi", 411.891f);
    }

    std::unique_ptr<RecordingJavaBridge> bridge;
};

TEST_F(DisplayMetricsAndroidBridgeTest, TheFirstRequestReadsEveryValueOnceAndKeepsThem) {
    EXPECT_FLOAT_EQ(DisplayMetricsAndroid::ScaledDensity(), 3.15f);
    const std::vector<std::string> read = {
        "org.ostrelle.engine.PlayerActivity.currentActivity -> #1",
        "#1.getWindowManager() -> #2",
        "#2.getDefaultDisplay() -> #3",
        "new android.util.DisplayMetrics() -> #4",
        "#3.getMetrics(#4)",
        "#4.density -> 2.625",
        "#4.densityDpi -> 420",
        "#4.heightPixels -> 2340",
        "#4.widthPixels -> 1080",
        "#4.scaledDensity -> 3.15",
        "#4.xdpi -> 409.432",
        "#4.ydpi -> 411.891",
    };
    // One getter fetches all seven values, and the comparison fixes the order of the calls too.
    EXPECT_EQ(bridge->calls(), read);
    EXPECT_EQ(bridge->liveReferences(), 0);

    // A rotation later: the kept values stay, and nothing is asked again.
    bridge->Answer("heightPixels", 1080);
    // Width and height are swapped, so a fresh read would show in the values as well as in the
    // call list.
    bridge->Answer("widthPixels", 2340);
    EXPECT_FLOAT_EQ(DisplayMetricsAndroid::Density(), 2.625f);
    EXPECT_EQ(DisplayMetricsAndroid::DensityDPI(), 420);
    EXPECT_EQ(DisplayMetricsAndroid::HeightPixels(), 2340);
    EXPECT_EQ(DisplayMetricsAndroid::WidthPixels(), 1080);
    EXPECT_FLOAT_EQ(DisplayMetricsAndroid::XDPI(), 409.432f);
    EXPECT_FLOAT_EQ(DisplayMetricsAndroid::YDPI(), 411.891f);
    // The copy in Vorlent answers from kept values too: the call list below is still the first
    // one.
    EXPECT_FLOAT_EQ(Vorlent::DisplayMetricsAndroid::ScaledDensity(), 3.15f);
    EXPECT_EQ(bridge->calls(), read);
}

TEST_F(DisplayMetricsAndroidBridgeTest, AFailingReadReachesTheAskerReleasesEverythingAndIsRetried) {
    // The failure comes at the third step, when the references #1 and #2 are already held and have
    // to be released on the way out.
    bridge->Throw("getDefaultDisplay", "java.lang.IllegalStateException", "window not attached");
    try {
        DisplayMetricsAndroid::ScaledDensity();
        FAIL() << "no exception";
    } catch (const engine::JavaException& e) {
        EXPECT_STREQ(e.what(), "java.lang.IllegalStateException: window not attached");
    }
    EXPECT_EQ(bridge->liveReferences(), 0) << "the activity and the window manager are released";

    // The new bridge has no exception set. Forget() is deliberately not called in between, so the
    // correct value shows that the failed read left nothing behind.
    NewBridge();
    EXPECT_FLOAT_EQ(DisplayMetricsAndroid::ScaledDensity(), 3.15f) << "nothing was kept";
    EXPECT_EQ(DisplayMetricsAndroid::WidthPixels(), 1080);
}

}  // namespace

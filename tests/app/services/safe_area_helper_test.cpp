/*
 * Checks the conversion of UI rectangles and world sprites into screen rectangles measured in
 * density units from the top-left corner. Each ElementCase builds a canvas with one child element,
 * runs a frame and compares SafeAreaHelper's answer with a rectangle worked out by hand. The
 * sprite test does the same through an orthographic camera. The last tests cover the sums of an
 * offset and the display values reported on the desktop, where no Java bridge is set up.
 */
#include "app/services/safe_area_helper.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/services/display_metrics_android.h"
#include "engine/core/transform.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "tests/support/test_host.h"

using engine::Rect;
using engine::RectTransform;
using engine::SceneObject;
using engine::Vector2;

namespace {

// Swaps the object's transform for a RectTransform. The object owns the new one and the returned
// pointer is only borrowed; transform pointers taken before the call should not be used after it.
RectTransform* MakeRect(SceneObject* object) {
    object->ReplaceTransform(std::make_unique<RectTransform>());
    return static_cast<RectTransform*>(object->transform());
}

// One layout and its result. Anchors and pivot are fractions, anchoredPosition and sizeDelta are
// canvas units with y upward, and expected is in screen pixels divided by density with y downward.
struct ElementCase {
    const char* what;
    int screenW, screenH;
    float canvasScale;  // screen pixels per canvas unit
    Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    float density;
    Rect expected;
};

class SafeAreaHelperTest : public ::testing::TestWithParam<ElementCase> {};

TEST_P(SafeAreaHelperTest, ElementRectangleInDensityUnitsFromTheTopLeft) {
    const ElementCase& c = GetParam();
    testing_support::TestHostOptions options;
    options.width = c.screenW;
    options.height = c.screenH;
    testing_support::TestHost host(options);
    SceneObject* canvasObject = host.MakeObject("Canvas");
    MakeRect(canvasObject);
    auto* canvas = canvasObject->AddComponent<engine::Canvas>();
    canvas->SetScaleFactor(c.canvasScale);
    // The element is a child of the canvas, so its anchors refer to the canvas's rectangle.
    SceneObject* element = host.MakeObject("Element", canvasObject);
    RectTransform* rect = MakeRect(element);
    rect->anchorMin = c.anchorMin;
    rect->anchorMax = c.anchorMax;
    rect->pivot = c.pivot;
    rect->anchoredPosition = c.anchoredPosition;
    rect->sizeDelta = c.sizeDelta;
    // The whole layout is set before this frame runs, and the conversion is asked for after it.
    host.Step();

    const Rect r = SafeAreaHelper::RectTransformToScreen(canvas, rect, c.density);
    // The tolerance leaves room for float rounding in quotients such as 1752 / 2.625.
    EXPECT_NEAR(r.x, c.expected.x, 1e-3f);
    EXPECT_NEAR(r.y, c.expected.y, 1e-3f);
    EXPECT_NEAR(r.width, c.expected.width, 1e-3f);
    EXPECT_NEAR(r.height, c.expected.height, 1e-3f);
}

// On the scaled canvas, 112 units * 1.5 make 168 pixels, so the strip's top is at 1920 - 168 =
// 1752 before the division by 2.625. The inset box has its anchor and pivot at the top-left, so a
// position of -100 in y becomes 100 downward.
INSTANTIATE_TEST_SUITE_P(
    Cases, SafeAreaHelperTest,
    ::testing::Values(
        ElementCase{"full screen",
                    720,
                    1280,
                    1,
                    {0, 0},
                    {1, 1},
                    {0.5f, 0.5f},
                    {0, 0},
                    {0, 0},
                    1,
                    {0, 0, 720, 1280}},
        ElementCase{"full screen, density 2",
                    720,
                    1280,
                    1,
                    {0, 0},
                    {1, 1},
                    {0.5f, 0.5f},
                    {0, 0},
                    {0, 0},
                    2,
                    {0, 0, 360, 640}},
        // A 112-unit strip on the bottom edge: y + height reaches the screen's height.
        ElementCase{"bottom edge",
                    720,
                    1280,
                    1,
                    {0, 0},
                    {1, 0},
                    {0.5f, 0},
                    {0, 0},
                    {0, 112},
                    1,
                    {0, 1168, 720, 112}},
        ElementCase{"bottom edge on a scaled canvas",
                    1080,
                    1920,
                    1.5f,
                    {0, 0},
                    {1, 0},
                    {0.5f, 0},
                    {0, 0},
                    {0, 112},
                    2.625f,
                    {0, 1752 / 2.625f, 1080 / 2.625f, 168 / 2.625f}},
        ElementCase{"inset box",
                    720,
                    1280,
                    1,
                    {0, 1},
                    {0, 1},
                    {0, 1},
                    {40, -100},
                    {200, 50},
                    1,
                    {40, 100, 200, 50}}),
    [](const ::testing::TestParamInfo<ElementCase>& info) {
        std::string name = info.param.what;
        // GoogleTest accepts only letters, digits and underscores here, and names must stay
        // distinct after the replacement: "full screen, density 2" becomes
        // "full_screen__density_2".
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(SafeAreaHelperSprite, SpriteSeenByAnOrthographicCamera) {
    testing_support::TestHost host;
    SceneObject* cameraObject = host.MakeObject("Camera");
    // The camera stands back along z so that the sprite at z 0 lies in front of it.
    cameraObject->transform()->SetPosition({0, 0, -10});
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->orthographic = true;
    camera->orthographicSize = 5;  // 10 units over 1280 pixels: 128 pixels a unit
    SceneObject* spriteObject = host.MakeObject("Sprite");
    spriteObject->transform()->SetPosition({1, 2, 0});
    spriteObject->transform()->SetLocalScale({2, 1, 1});
    auto* renderer = spriteObject->AddComponent<engine::SpriteRenderer>();
    renderer->sprite = std::make_shared<engine::Sprite>();
    // 100 x 50 pixels at 100 a unit make 1 x 0.5 units, which the x scale of 2 widens to 2 x 0.5.
    renderer->sprite->rect = Rect(0, 0, 100, 50);
    renderer->sprite->pixelsPerUnit = 100;
    host.Step();

    // 2 x 0.5 units centred on (1, 2): x from 0 to 2, y from 1.75 to 2.25.
    const Rect r = SafeAreaHelper::TransformToScreen(camera, renderer, 2);
    // World x 0 falls on the screen's centre, pixel 360, which is 180 at density 2.
    EXPECT_NEAR(r.x, (360 + 0 * 128) / 2.0f, 1e-2f);
    // The sprite's top edge is 2.25 * 128 = 288 pixels above the centre, so 928 from the bottom
    // and 352 from the top, or 176 at density 2.
    EXPECT_NEAR(r.y, (1280 - (640 + 2.25f * 128)) / 2.0f, 1e-2f);
    EXPECT_NEAR(r.width, 2 * 128 / 2.0f, 1e-2f);
    EXPECT_NEAR(r.height, 0.5f * 128 / 2.0f, 1e-2f);
}

TEST(SafeAreaHelperOffset, DerivedSums) {
    // The first two arguments add up to the horizontal sum, 10 + 20, and the last two to the
    // vertical one, 5 + 0.
    const SafeAreaHelper::RectFloatOffset offset(10, 20, 5, 0);
    EXPECT_FLOAT_EQ(offset.Horizontal(), 30);
    EXPECT_FLOAT_EQ(offset.Vertical(), 5);
    EXPECT_FLOAT_EQ(SafeAreaHelper::RectFloatOffset().Horizontal(), 0);
}

// Holds only while no values read through a bridge are kept, which is why the bridge tests call
// Forget() when they finish.
TEST(DisplayMetricsAndroidTest, DesktopValuesInBothCopies) {
    EXPECT_FLOAT_EQ(DisplayMetricsAndroid::Density(), 1.0f);
    EXPECT_EQ(DisplayMetricsAndroid::DensityDPI(), 96);
    EXPECT_EQ(DisplayMetricsAndroid::HeightPixels(), 1);
    EXPECT_EQ(DisplayMetricsAndroid::WidthPixels(), 1);
    EXPECT_FLOAT_EQ(DisplayMetricsAndroid::ScaledDensity(), 1.0f);
    EXPECT_FLOAT_EQ(DisplayMetricsAndroid::XDPI(), 96.0f);
    EXPECT_FLOAT_EQ(DisplayMetricsAndroid::YDPI(), 96.0f);
    EXPECT_FLOAT_EQ(Vorlent::DisplayMetricsAndroid::ScaledDensity(),
                    DisplayMetricsAndroid::ScaledDensity());
}

}  // namespace

#include "app/layout/orthographic_sizer.h"

#include <gtest/gtest.h>

#include "app/layout/camera_mask_bar.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "tests/app/layout/layout_test_support.h"

using engine::Rect;
using engine::Vector2;
using engine::Vector3;
using Anchor = SafeAreaHelper::Anchor;

namespace {

// Wider than the tolerance used for pure scale factors, since these values pass through several
// pixel and unit conversions.
constexpr float kEps = 2e-3f;

// Leaves the orthographic size to be set by the sizer during the first frame. Pass `sizerOut` to
// change the sizer's margins before that frame; it is not touched when null.
engine::Camera* MakeSizedCamera(Vorlent::OrthographicSizer** sizerOut = nullptr) {
    engine::SceneObject* o = engine::SceneObject::Create("Camera");
    o->transform()->SetPosition({0, 0, -10});
    auto* camera = o->AddComponent<engine::Camera>();
    camera->orthographic = true;
    auto* sizer = o->AddComponent<Vorlent::OrthographicSizer>();
    if (sizerOut) *sizerOut = sizer;
    return camera;
}

// A screen with its margins, and the results expected from them. `space` is the total left over on
// both sides of the design area in pixels, while the arrays hold the share of each single edge.
struct SizerCase {
    const char* name;
    int sw, sh;
    std::optional<Rect> safeArea;
    std::optional<Vorlent::RectOffset> safeRect;
    float scale, orthographicSize;
    Vector2 space;
    // Thickness and centre (from the screen's centre, across the edge) of the whole gap's bar:
    // left, right, top, bottom.
    float thickness[4];
    // A bar lies against its edge, so its centre is half the screen minus half its thickness. For
    // 240 pixels on a 2400-pixel height that is 1200 - 120 = 1080, negative at the bottom and on
    // the left.
    float centre[4];
};

class OrthographicSizerCaseTest : public ::testing::TestWithParam<SizerCase> {};

// The margins are set before the frame because the sizer reads them when it starts. The same sizer
// is then asked for the scale, the free space and one bar per edge.
TEST_P(OrthographicSizerCaseTest, SizesTheCameraAndGivesTheBarsWhenItStarts) {
    const SizerCase& c = GetParam();
    auto host = layout_test::HostAt(c.sw, c.sh, c.safeArea);
    Vorlent::OrthographicSizer* sizer = nullptr;
    engine::Camera* camera = MakeSizedCamera(&sizer);
    sizer->safeRect = c.safeRect;
    host->Step();

    EXPECT_NEAR(sizer->GetSafeScale(true), c.scale, 1e-4f);
    EXPECT_NEAR(camera->orthographicSize, c.orthographicSize, 1e-3f);
    const Vector2 space = sizer->GetAspectSpaceSize(true);
    EXPECT_NEAR(space.x, c.space.x, 0.05f);
    EXPECT_NEAR(space.y, c.space.y, 0.05f);
    // The order must match the `thickness` and `centre` arrays. Left and right come first, which
    // is what lets `i < 2` pick the axis that runs across the edge.
    const Anchor edges[4] = {Anchor::Left, Anchor::Right, Anchor::Top, Anchor::Bottom};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Depth goes in as 7 and 9 so that the last two checks can tell whether the call wrote to
        // z.
        Vector3 position{0, 0, 7}, size{0, 0, 9};
        Vorlent::OrthographicSizer::GetOutRect(position, size, edges[i], true, true, true, *sizer,
                                               true);
        const bool across = i < 2;
        EXPECT_NEAR(across ? size.x : size.y, c.thickness[i], 0.05f);
        EXPECT_NEAR(across ? position.x : position.y, c.centre[i], 0.05f);
        EXPECT_EQ(across ? size.y : size.x, static_cast<float>(across ? c.sh : c.sw))
            << "the bar spans the screen along its edge";
        EXPECT_EQ(across ? position.y : position.x, 0);
        EXPECT_EQ(position.z, 7) << "z is left alone";
        EXPECT_EQ(size.z, 9);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, OrthographicSizerCaseTest,
    ::testing::Values(
        SizerCase{
            "DesignAspect", 720, 1280, {}, {}, 1, 5, {0, 0}, {0, 0, 0, 0}, {-360, 360, 640, -640}},
        // A taller screen: the design area is 0.8 of its height, 240 pixels above and below.
        SizerCase{"TallPhone",
                  1080,
                  2400,
                  {},
                  {},
                  0.8f,
                  6.25f,
                  {0, 480},
                  {0, 0, 240, 240},
                  {-540, 540, 1080, -1080}},
        // A wider one: the extra width is shared by the sides.
        SizerCase{"Landscape",
                  2400,
                  1080,
                  {},
                  {},
                  1,
                  5,
                  {1792.5f, 0},
                  {896.25f, 896.25f, 0, 0},
                  {-751.875f, 751.875f, 540, -540}},
        // A 100-pixel notch on a design-aspect screen: nothing leaves room for it, so the area
        // shrinks and the top bar covers the notch.
        SizerCase{"DesignAspectWithANotch",
                  720,
                  1280,
                  Rect(0, 0, 720, 1180),
                  {},
                  1180 / 1280.0f,
                  5 / (1180 / 1280.0f),
                  {56.25f, 100},
                  {28.125f, 28.125f, 100, 0},
                  {-345.9375f, 345.9375f, 590, -640}},
        // 40 canvas units on the left are 60 pixels of this screen: the area moves right.
        SizerCase{"FixedMarginOnTheLeft",
                  1080,
                  2400,
                  {},
                  Vorlent::RectOffset{40, 0, 0, 0},
                  0.8f * 1020 / 1080,
                  5 / (0.8f * 1020 / 1080),
                  {60, 2400 - 0.8f * 1020 / 1080 * 2400},
                  {60, 0, 2400 * (1 - 0.8f * 1020 / 1080) / 2, 2400 * (1 - 0.8f * 1020 / 1080) / 2},
                  {-510, 540, 1200 - 2400 * (1 - 0.8f * 1020 / 1080) / 4,
                   -1200 + 2400 * (1 - 0.8f * 1020 / 1080) / 4}},
        // A canvas unit is 1080 / 1280 of a pixel here on both axes: margins of 80, 20, 64
        // and 16 units are 67.5, 16.875, 54 and 13.5 pixels. The vertical ones shrink the area
        // to 1012.5 pixels high (0.9375) and push it down by half their difference; the
        // horizontal ones only push it right by half of theirs, 25.3125, within the wide gap
        // of 2400 - 1012.5 * 0.5625 = 1830.46875.
        SizerCase{"FixedMarginsOnALandscapeScreen",
                  2400,
                  1080,
                  {},
                  Vorlent::RectOffset{80, 20, 64, 16},
                  0.9375f,
                  5 / 0.9375f,
                  {1830.46875f, 67.5f},
                  {915.234375f + 25.3125f, 915.234375f - 25.3125f, 54, 13.5f},
                  {-1200 + (915.234375f + 25.3125f) / 2, 1200 - (915.234375f - 25.3125f) / 2,
                   540 - 27, -540 + 6.75f}}),
    [](const ::testing::TestParamInfo<SizerCase>& info) { return std::string(info.param.name); });

// The first flag asks for the gap beside the design area and the second for the device's own
// strip. Asking for both gives the whole bar, and asking for one gives that part alone, placed
// where it lies within the whole.
TEST(OrthographicSizerTest, OnlyTheDeviceMarginsOrTheGapWithoutThem) {
    auto host = layout_test::HostAt(1080, 2400);
    Vorlent::OrthographicSizer* sizer = nullptr;
    MakeSizedCamera(&sizer);
    // The order is left, right, top, bottom, in pixels here. All four differ, so a mix-up of edges
    // would show in the numbers below.
    sizer->deviceSafeRect = Vorlent::RectOffset{10, 20, 30, 40};
    host->Step();
    Vector3 position, size;
    Vorlent::OrthographicSizer::GetOutRect(position, size, Anchor::Top, false, true, true, *sizer,
                                           true);
    EXPECT_NEAR(size.y, 30, kEps);
    EXPECT_NEAR(position.y, 1200 - 15, kEps);
    Vorlent::OrthographicSizer::GetOutRect(position, size, Anchor::Top, true, true, true, *sizer,
                                           true);
    // Saved because the next call writes its result into the same `size`.
    const float whole = size.y;
    Vorlent::OrthographicSizer::GetOutRect(position, size, Anchor::Top, true, false, true, *sizer,
                                           true);
    EXPECT_NEAR(size.y, whole - 30, kEps);
    EXPECT_NEAR(position.y, 1200 - size.y * 0.5f - 30, kEps) << "between the strip and the area";
    EXPECT_NEAR(size.x, 1080 - 30, kEps) << "clear of the side strips";
    // With 10 pixels taken on the left and 20 on the right, the middle of what remains lies 5
    // pixels left of the screen's centre.
    EXPECT_NEAR(position.x, (10 - 20) * 0.5f, kEps);
}

/// A bar's sprite: 100 x 100 pixels at 100 per unit, one world unit square.
std::shared_ptr<engine::Sprite> SquareSprite(Vector2 pivot = {0.5f, 0.5f}) {
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->rect = Rect(0, 0, 100, 100);
    sprite->pixelsPerUnit = 100;
    sprite->pivot = pivot;
    return sprite;
}

// Plain pointers to a bar's parts for use while the host's scene is alive; the struct owns none of
// them.
struct Bar {
    engine::SceneObject* object;
    engine::SpriteRenderer* renderer;
    Vorlent::CameraMaskBar* bar;
};

// The sprite measures one unit, so a bar's scale can be read directly as its size in world units.
// The depth of 3 is there to check that placing a bar leaves z alone.
Bar MakeBar(engine::Camera* camera, Anchor anchor, std::shared_ptr<engine::Sprite> sprite) {
    engine::SceneObject* o = engine::SceneObject::Create("Bar");
    o->transform()->SetPosition({0, 0, 3});
    auto* renderer = o->AddComponent<engine::SpriteRenderer>();
    renderer->sprite = std::move(sprite);
    auto* bar = o->AddComponent<Vorlent::CameraMaskBar>();
    bar->targetCamera = camera;
    bar->anchor = anchor;
    return {o, renderer, bar};
}

TEST(CameraMaskBarTest, ASimpleSpriteIsStretchedOverTheTopGap) {
    auto host = layout_test::HostAt(1080, 2400);
    engine::Camera* camera = MakeSizedCamera();
    Bar top = MakeBar(camera, Anchor::Top, SquareSprite());
    host->Step();
    // 240 pixels at 12.5 units over 2400 pixels: 1.25 units high, centred at 1080 pixels.
    const Vector3 p = top.object->transform()->position();
    const Vector3 s = top.object->transform()->localScale();
    EXPECT_NEAR(s.y, 1.25f, kEps);
    // The bar spans the whole screen width: 1080 * 12.5 / 2400 = 5.625 units.
    EXPECT_NEAR(s.x, 5.625f, kEps);
    EXPECT_NEAR(p.y, 5.625f, kEps);
    EXPECT_NEAR(p.x, 0, kEps);
    EXPECT_EQ(p.z, 3) << "its depth is kept";
}

TEST(CameraMaskBarTest, OnALandscapeScreenTheSideBarsStretchAWideSpriteOverTheirOwnGaps) {
    // 2400 x 1080 with margins of 80 units on the left and 20 on the right: the left gap is
    // 940.546875 pixels wide, the right one 889.921875 (as the sizer's case above finds), both
    // the screen's height. The sprite is 2 x 0.5 units; a pixel is 2 * 5.333 / 1080 units.
    auto host = layout_test::HostAt(2400, 1080);
    Vorlent::OrthographicSizer* sizer = nullptr;
    engine::Camera* camera = MakeSizedCamera(&sizer);
    sizer->safeRect = Vorlent::RectOffset{80, 20, 64, 16};
    auto wide = [] {
        auto sprite = SquareSprite();
        sprite->rect = Rect(0, 0, 200, 50);
        return sprite;
    };
    Bar left = MakeBar(camera, Anchor::Left, wide());
    Bar right = MakeBar(camera, Anchor::Right, wide());
    host->Step();

    const float u = 2 * (5 / 0.9375f) / 1080;
    struct Expected {
        const Bar* bar;
        float width, centre;
    };
    for (const Expected& e : {Expected{&left, 940.546875f, -1200 + 940.546875f / 2},
                              Expected{&right, 889.921875f, 1200 - 889.921875f / 2}}) {
        SCOPED_TRACE(e.bar == &left ? "left" : "right");
        Vector3 position, size;
        e.bar->bar->GetRect(position, size);
        EXPECT_NEAR(size.x, e.width, 0.05f);
        EXPECT_NEAR(size.y, 1080, 0.05f);
        EXPECT_NEAR(position.x, e.centre, 0.05f);
        EXPECT_NEAR(position.y, 0, 0.05f);
        const Vector3 p = e.bar->object->transform()->position();
        const Vector3 s = e.bar->object->transform()->localScale();
        EXPECT_NEAR(p.x, e.centre * u, kEps);
        EXPECT_NEAR(p.y, 0, kEps);
        EXPECT_EQ(p.z, 3);
        EXPECT_NEAR(s.x, e.width * u / 2, kEps) << "the sprite is 2 units wide";
        EXPECT_NEAR(s.y, 1080 * u / 0.5f, kEps) << "and half a unit high";
    }
}

TEST(CameraMaskBarTest, ItsSpritesPivotAndFlipAreAllowedFor) {
    auto host = layout_test::HostAt(1080, 2400);
    engine::Camera* camera = MakeSizedCamera();
    Bar corner = MakeBar(camera, Anchor::Top, SquareSprite({0, 0}));
    Bar flipped = MakeBar(camera, Anchor::Top, SquareSprite({0, 0}));
    flipped.renderer->flipX = true;
    host->Step();
    // Drawn up and right from its pivot: the pivot goes to the bar's bottom-left corner.
    const float u = 12.5f / 2400;
    // The bar runs from 960 to 1200 pixels above the centre and starts 540 to the left. Flipped,
    // the sprite is drawn leftwards from its pivot, so the pivot has to go to the right-hand end
    // at +540.
    EXPECT_NEAR(corner.object->transform()->position().x, -540 * u, kEps);
    EXPECT_NEAR(corner.object->transform()->position().y, 960 * u, kEps);
    EXPECT_NEAR(flipped.object->transform()->position().x, 540 * u, kEps);
}

TEST(CameraMaskBarTest, ATiledSpriteShowsAtMostMaxTilesAlongTheBar) {
    // 1325 x 2000: the design area is 1125 wide, leaving a 100-pixel bar on each side, 2000
    // long: 20 tiles of the bar's width would fit, 10 are allowed, so they are twice as big.
    auto host = layout_test::HostAt(1325, 2000);
    engine::Camera* camera = MakeSizedCamera();
    Bar left = MakeBar(camera, Anchor::Left, SquareSprite());
    left.renderer->drawMode = engine::SpriteDrawMode::Tiled;
    host->Step();
    // For a tiled sprite the drawn size carries the dimensions: 100 pixels * 0.005 = 0.5 units
    // across and 2000 * 0.005 = 10 along. The scale sets how large one tile appears, here one
    // unit, so ten of them fill the length.
    EXPECT_NEAR(left.renderer->size.x, 0.5f, kEps);
    EXPECT_NEAR(left.renderer->size.y, 10, kEps);
    // 200 before the conversion to world units of 10 / 2000 per pixel.
    EXPECT_NEAR(left.object->transform()->localScale().x, 1, kEps);
    EXPECT_NEAR(left.object->transform()->localScale().y, 1, kEps);
    EXPECT_NEAR(left.object->transform()->position().x, (-662.5f + 50) * 0.005f, kEps);
}

// The bar is added before the sizer exists, so relying on creation order would place it from the
// camera's unfitted size. The expected 1.25 units come out only when the size of 6.25 is used.
TEST(CameraMaskBarTest, ABarThatStartsBeforeItsSizerStillUsesTheFittedCamera) {
    auto host = layout_test::HostAt(1080, 2400);
    engine::SceneObject* cameraObject = engine::SceneObject::Create("Camera");
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->orthographic = true;
    Bar top = MakeBar(camera, Anchor::Top, SquareSprite());  // wakes before the sizer
    cameraObject->AddComponent<Vorlent::OrthographicSizer>();
    host->Step();
    EXPECT_NEAR(camera->orthographicSize, 6.25f, kEps);
    EXPECT_NEAR(top.object->transform()->localScale().y, 1.25f, kEps);
}

// Both bars must keep the scale and position they were created with. The perspective camera still
// carries a sizer, so it is the projection that stops the bar.
TEST(CameraMaskBarTest, APerspectiveCameraOrNoCameraLeavesTheBarAlone) {
    auto host = layout_test::HostAt(1080, 2400);
    engine::Camera* camera = MakeSizedCamera();
    camera->orthographic = false;
    Bar perspective = MakeBar(camera, Anchor::Top, SquareSprite());
    Bar none = MakeBar(nullptr, Anchor::Top, SquareSprite());
    host->Step();
    for (const Bar* b : {&perspective, &none}) {
        EXPECT_EQ(b->object->transform()->localScale(), Vector3(1, 1, 1));
        EXPECT_EQ(b->object->transform()->position(), Vector3(0, 0, 3));
    }
}

TEST(OrthographicSizerTest, ARefitRequestSizesTheCameraAndItsBarsAgain) {
    auto host = layout_test::HostAt(720, 1280);
    engine::Camera* camera = MakeSizedCamera();
    Bar top = MakeBar(camera, Anchor::Top, SquareSprite());
    host->Step();
    // An assertion rather than an expectation: without this starting size, the later checks could
    // not show that the camera stays put and then changes.
    ASSERT_NEAR(camera->orthographicSize, 5, kEps);
    engine::Screen::SetSize(1080, 2400);
    engine::Screen::SetSafeArea({});
    host->Step();
    EXPECT_NEAR(camera->orthographicSize, 5, kEps) << "sized once";
    // Fitting again is asked for explicitly. The frame after the request must update the camera
    // first and then the bar, whose 240 pixels are worth 1.25 units only at the new size.
    engine::Screen::RequestRefit();
    host->Step();
    EXPECT_NEAR(camera->orthographicSize, 6.25f, kEps);
    EXPECT_NEAR(top.object->transform()->localScale().y, 1.25f, kEps);
}

}  // namespace

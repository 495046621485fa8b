// The 2D layout helpers: canvases in 2D scenes, the safe rectangle of an orthographic camera,
// sprite sizing and rectangle synchronisation.
#include <gtest/gtest.h>

#include "app/layout/canvas_on_2d_helper.h"
#include "app/layout/display_scale.h"
#include "app/layout/orthographic_sizer.h"
#include "app/layout/safe_rect_on_2d.h"
#include "app/layout/sprite_particle_sizer.h"
#include "app/layout/sprite_sizer.h"
#include "app/layout/sync_rect_transform.h"
#include "app/services/display_metrics_android.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/sorting_group.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "tests/app/layout/layout_test_support.h"

using engine::Rect;
using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;

namespace {

// Tolerance for values the helpers compute, in world units or scale factors. Values they set
// outright, such as a zero position or a pivot of one half, are mostly compared exactly.
constexpr float kEps = 1e-4f;

// Builds a canvas on a RectTransform and attaches the helper last, so the helper is added to a
// canvas that already has its render mode. A null parent gives an outermost canvas, which the
// helper places and sizes; one below another canvas gets its sorting from its surroundings
// instead.
engine::Canvas* MakeCanvasAt(SceneObject* parent, engine::RenderMode mode) {
    engine::RectTransform* rt = layout_test::MakeRect("Canvas", parent);
    auto* canvas = rt->sceneObject()->AddComponent<engine::Canvas>();
    canvas->renderMode = mode;
    rt->sceneObject()->AddComponent<Vorlent::CanvasOn2DHelper>();
    return canvas;
}

// What the object between the outer and the nested canvas carries. The SortingGroup case adds a
// sprite renderer as well, to show which of the two wins.
enum class Around { SortingGroup, Sprite, Neither };

// One surrounding and the sorting the nested canvas should end with. The layer and order are read
// only when `overrides` is true, so the values in the last case are fillers.
struct NestedCase {
    const char* name;
    Around around;
    bool overrides;
    const char* layer;
    int order;
};

class NestedCanvasTest : public ::testing::TestWithParam<NestedCase> {};

// Builds outer canvas, holder, nested canvas, and lets one step run the helper. In the group case
// the holder offers order 5 from the group and 9 from the sprite, and the canvas must end with
// layer L and order 5; with the sprite alone it must end with S and 3.
TEST_P(NestedCanvasTest, TakesTheSortingOfTheGroupOrSpriteItSitsIn) {
    const NestedCase& c = GetParam();
    auto host = layout_test::HostAt(720, 1280);
    engine::Canvas* outer = MakeCanvasAt(nullptr, engine::RenderMode::WorldSpace);
    SceneObject* holder = SceneObject::Create("Holder", outer->sceneObject());
    if (c.around == Around::SortingGroup) {
        auto* group = holder->AddComponent<engine::SortingGroup>();
        group->sortingLayerName = "L";
        group->sortingOrder = 5;
        // A sprite inside the group does not count: the group decides.
        holder->AddComponent<engine::SpriteRenderer>()->sortingOrder = 9;
    } else if (c.around == Around::Sprite) {
        auto* sprite = holder->AddComponent<engine::SpriteRenderer>();
        sprite->sortingLayerName = "S";
        sprite->sortingOrder = 3;
    }
    engine::Canvas* nested = MakeCanvasAt(holder, engine::RenderMode::WorldSpace);
    // Starting from true makes the InNeither case meaningful: the helper has to clear the flag
    // there, and one that did nothing would fail.
    nested->overrideSorting = true;  // as a scene may have left it
    host->Step();
    EXPECT_EQ(nested->overrideSorting, c.overrides);
    if (c.overrides) {
        EXPECT_EQ(nested->sortingLayerName, c.layer);
        EXPECT_EQ(nested->sortingOrder, c.order);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Holders, NestedCanvasTest,
    ::testing::Values(NestedCase{"InASortingGroup", Around::SortingGroup, true, "L", 5},
                      NestedCase{"InASprite", Around::Sprite, true, "S", 3},
                      NestedCase{"InNeither", Around::Neither, false, "", 0}),
    [](const ::testing::TestParamInfo<NestedCase>& info) { return std::string(info.param.name); });

// Makes an orthographic camera, with a sizer on request. An empty `safeRect` is not the same as a
// RectOffset of zeros: with zeros the helpers fit to the whole design area, while without a value
// SafeRectOn2D leaves its object alone. The argument is ignored when `withSizer` is false. A sizer
// may replace `orthographicSize` during the step, so tests read it back from the camera
// afterwards.
engine::Camera* MakeCamera(float orthographicSize, bool withSizer,
                           std::optional<Vorlent::RectOffset> safeRect = {}) {
    SceneObject* o = SceneObject::Create("Camera");
    auto* camera = o->AddComponent<engine::Camera>();
    camera->orthographic = true;
    camera->orthographicSize = orthographicSize;
    if (withSizer) o->AddComponent<Vorlent::OrthographicSizer>()->safeRect = safeRect;
    return camera;
}

TEST(CanvasOn2DHelperTest, AnOutermostCanvasWithoutTheSafeAreaIsAUnitRectangleAtTheOrigin) {
    auto host = layout_test::HostAt(720, 1280);
    engine::Canvas* canvas = MakeCanvasAt(nullptr, engine::RenderMode::WorldSpace);
    // No camera is assigned in this test: with the safe area off, the helper resets the rectangle
    // without one.
    canvas->GetComponent<Vorlent::CanvasOn2DHelper>()->withSafeArea = false;
    engine::RectTransform* rt = canvas->rectTransform();
    // Position, scale and rotation start away from their expected values, so each check below
    // proves a reset rather than a default.
    rt->SetAnchoredPosition3D({4, 5, 6});
    rt->SetLocalScale({2, 2, 2});
    rt->SetRotation(engine::Quaternion::Euler({0, 0, 30}));
    host->Step();
    EXPECT_EQ(rt->anchoredPosition3D(), Vector3(0, 0, 0));
    EXPECT_EQ(rt->sizeDelta, Vector2(1, 1));
    EXPECT_EQ(rt->anchorMin, Vector2(0, 0));
    EXPECT_EQ(rt->anchorMax, Vector2(0, 0));
    EXPECT_EQ(rt->pivot, Vector2(0.5f, 0.5f));
    EXPECT_EQ(rt->localScale(), Vector3(1, 1, 1));
    EXPECT_NEAR(rt->rotation().z, 0, kEps);
}

// The camera has no sizer, so its size of 5 stands. The view is 2 * 5 = 10 units high and 10 *
// 0.5625 = 5.625 wide, and the canvas takes exactly that.
TEST(CanvasOn2DHelperTest, AnOutermostCanvasTakesItsCamerasView) {
    auto host = layout_test::HostAt(720, 1280);
    engine::Camera* camera = MakeCamera(5, false);
    camera->SetAspect(0.5625f);
    engine::Canvas* canvas = MakeCanvasAt(nullptr, engine::RenderMode::WorldSpace);
    canvas->worldCamera = camera;
    host->Step();
    EXPECT_NEAR(canvas->rectTransform()->sizeDelta.x, 5.625f, kEps);
    EXPECT_NEAR(canvas->rectTransform()->sizeDelta.y, 10, kEps);
}

// The size expected is 20 units high and 11.25 wide at 9:16, twice the 5.625 x 10 that
// SafeRectOn2D gives a rectangle for a design size of 5. It does not grow with the camera, which
// the sizer widens to 5 / (680 / 720), about 5.294, to make room for the margin.
TEST(CanvasOn2DHelperTest, WithASizerItTakesTheDesignAreaShiftedByTheFixedMargins) {
    auto host = layout_test::HostAt(720, 1280);
    engine::Camera* camera = MakeCamera(5, true, Vorlent::RectOffset{40, 0, 0, 0});
    engine::Canvas* canvas = MakeCanvasAt(nullptr, engine::RenderMode::WorldSpace);
    canvas->worldCamera = camera;
    host->Step();
    const engine::RectTransform* rt = canvas->rectTransform();
    EXPECT_NEAR(rt->sizeDelta.x, 11.25f, kEps);
    EXPECT_NEAR(rt->sizeDelta.y, 20, kEps);
    // A canvas unit is one pixel on this screen, so 40 units on the left move the centre right by
    // half of that, 20 pixels. A pixel is 2 * size / 1280 world units, which gives size * 40 /
    // 1280, about 0.165.
    EXPECT_NEAR(rt->anchoredPosition.x, camera->orthographicSize * 40 / 1280, kEps);
    EXPECT_NEAR(rt->anchoredPosition.y, 0, kEps);
}

// On a screen narrower than the design's 9:16 the design area is a part of the screen's
// width, and the margins' shift shrinks with it (0.8 on 1080 x 2400).
TEST(CanvasOn2DHelperTest, OnANarrowScreenTheMarginsShiftLessByTheAspectFactor) {
    // `factor` is the screen's aspect over the design's, at most 1: 1080 / 2400 is 0.45, and 0.45
    // / 0.5625 is 0.8. The 1440 x 2560 case has the design's aspect at twice the pixels, so it
    // shows that resolution alone changes nothing.
    struct Case {
        int sw, sh;
        float factor;
    };
    for (const Case& c : {Case{720, 1280, 1}, Case{1080, 2400, 0.8f}, Case{1440, 2560, 1}}) {
        SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh));
        auto host = layout_test::HostAt(c.sw, c.sh);
        // The offsets run left, right, top, bottom. The 20 is therefore a top margin, and it
        // pushes the area down, hence the minus sign in the check on y.
        engine::Camera* camera = MakeCamera(5, true, Vorlent::RectOffset{40, 0, 20, 0});
        engine::Canvas* canvas = MakeCanvasAt(nullptr, engine::RenderMode::WorldSpace);
        canvas->worldCamera = camera;
        host->Step();
        const engine::RectTransform* rt = canvas->rectTransform();
        // Read after the step, because the sizer has replaced the 5 given above.
        const float o = camera->orthographicSize;
        // On 1080 x 2400 a canvas unit is 1.5 pixels: 40 units are 60 pixels and the centre moves
        // 30. At 2 * o / 2400 units a pixel that is 0.025 * o, the same as o * 40 / 1280 * 0.8.
        EXPECT_NEAR(rt->anchoredPosition.x, o * 40 / 1280 * c.factor, kEps);
        EXPECT_NEAR(rt->anchoredPosition.y, -o * 20 / 1280 * c.factor, kEps);
    }
}

TEST(SafeRectOn2DTest, ARectangleTakesTheSafeDesignArea) {
    auto host = layout_test::HostAt(720, 1280);
    // The zero margins are passed on purpose: they give the sizer a value to fit to, whereas
    // leaving them out would keep the rectangle where it is.
    engine::Camera* camera = MakeCamera(5, true, Vorlent::RectOffset{});
    engine::RectTransform* rt = layout_test::MakeRect("Area", nullptr);
    // The offset and scale are there to be undone: the rectangle must end centred and unscaled, so
    // that its size alone covers the 5.625 x 10 design area.
    rt->anchoredPosition = {3, 3};
    rt->SetLocalScale({2, 2, 2});
    rt->sceneObject()->AddComponent<Vorlent::SafeRectOn2D>()->targetCamera = camera;
    host->Step();
    EXPECT_EQ(rt->anchoredPosition, Vector2(0, 0));
    EXPECT_NEAR(rt->sizeDelta.x, 5.625f, kEps);
    EXPECT_NEAR(rt->sizeDelta.y, 10, kEps);
    EXPECT_EQ(rt->localScale(), Vector3(1, 1, 1));
    EXPECT_EQ(rt->pivot, Vector2(0.5f, 0.5f));
}

TEST(SafeRectOn2DTest, APlainObjectMovesToTheCentreBetweenTheMargins) {
    // 1080 x 2400 with 40 units on the left: 60 pixels, the centre 30 pixels right, which at
    // 12.5 / 0.944 units over 2400 pixels is about 0.1654 units.
    auto host = layout_test::HostAt(1080, 2400);
    engine::Camera* camera = MakeCamera(5, true, Vorlent::RectOffset{40, 0, 0, 0});
    SceneObject* o = SceneObject::Create("Marker");
    // Every axis starts off target. Depth is written too: z has to come back to 0, not stay at 9.
    o->transform()->SetPosition({9, 9, 9});
    o->AddComponent<Vorlent::SafeRectOn2D>()->targetCamera = camera;
    host->Step();
    // World units per pixel, from the size the sizer has set by now, about 6.618 rather than 5.
    const float u = camera->orthographicSize * 2 / 2400;
    EXPECT_NEAR(o->transform()->position().x, 30 * u, kEps);
    EXPECT_NEAR(o->transform()->position().y, 0, kEps);
    EXPECT_NEAR(o->transform()->position().z, 0, kEps);
}

// Each missing piece ends in the same result: no camera, a camera without a sizer, and a sizer
// whose margins have no value. The position is compared exactly because nothing may write to it.
TEST(SafeRectOn2DTest, WithoutACameraASizerOrItsMarginsNothingMoves) {
    auto host = layout_test::HostAt(720, 1280);
    engine::Camera* noSizer = MakeCamera(5, false);
    engine::Camera* noMargins = MakeCamera(5, true);
    // The cast gives the braced list a single element type; a bare nullptr beside the pointers
    // would not compile in this loop.
    for (engine::Camera* camera : {static_cast<engine::Camera*>(nullptr), noSizer, noMargins}) {
        SceneObject* o = SceneObject::Create("Marker");
        o->transform()->SetPosition({1, 2, 3});
        o->AddComponent<Vorlent::SafeRectOn2D>()->targetCamera = camera;
        host->Step();
        EXPECT_EQ(o->transform()->position(), Vector3(1, 2, 3));
    }
}

// One sprite, the space its size is measured in, and the x and y scale expected. The wanted size
// is 2 in all cases. `targetScale` affects the result only in Target mode, and `parentScale` is
// ignored in Local mode.
struct SizerCase {
    const char* name;
    float spriteW, spriteH, ppu;  // 0: no sprite
    Vorlent::SpriteSizer::Orientation orientation;
    Vorlent::SpriteSizer::SpaceMode mode;
    Vector3 parentScale;
    Vector3 targetScale;
    Vector2 expected;
};

class SpriteSizerCaseTest : public ::testing::TestWithParam<SizerCase> {};

// The scale is the wanted size over the sprite's chosen side in units, then converted from the
// chosen space into the parent's. The other side gets the same factor before that conversion, so
// the sprite keeps its proportions in the space it is sized in.
TEST_P(SpriteSizerCaseTest, KeepsTheChosenSideAtItsSize) {
    const SizerCase& c = GetParam();
    auto host = layout_test::HostAt(720, 1280);
    SceneObject* parent = SceneObject::Create("Parent");
    parent->transform()->SetLocalScale(c.parentScale);
    SceneObject* target = SceneObject::Create("Space");
    target->transform()->SetLocalScale(c.targetScale);
    SceneObject* o = SceneObject::Create("Sprite", parent);
    // The 7 is a marker: the sizer may change x and y but must leave z as it finds it.
    o->transform()->SetLocalScale({1, 1, 7});
    auto* renderer = o->AddComponent<engine::SpriteRenderer>();
    if (c.ppu > 0) {
        renderer->sprite = std::make_shared<engine::Sprite>();
        renderer->sprite->rect = Rect(0, 0, c.spriteW, c.spriteH);
        renderer->sprite->pixelsPerUnit = c.ppu;
    }
    auto* sizer = o->AddComponent<Vorlent::SpriteSizer>();
    sizer->size = 2;
    sizer->orientation = c.orientation;
    sizer->spaceMode = c.mode;
    sizer->spaceTarget = target->transform();
    host->Step();
    EXPECT_NEAR(o->transform()->localScale().x, c.expected.x, kEps);
    EXPECT_NEAR(o->transform()->localScale().y, c.expected.y, kEps);
    EXPECT_EQ(o->transform()->localScale().z, 7);
}

using O = Vorlent::SpriteSizer::Orientation;
using M = Vorlent::SpriteSizer::SpaceMode;
// Local: 2 / 0.5 = 4 by height, 2 / 1 = 2 by width, whatever the parent's scale of 3. World: 2
// divided by the parent's 2 and 4 gives 1 and 0.5. Target: 2 * 3 / 2 = 3 and 2 * 5 / 4 = 2.5.
INSTANTIATE_TEST_SUITE_P(
    Modes, SpriteSizerCaseTest,
    ::testing::Values(
        // 100 x 50 pixels at 100 a unit is 1 x 0.5 units.
        SizerCase{"HeightInLocalSpace",
                  100,
                  50,
                  100,
                  O::Vertical,
                  M::Local,
                  {3, 3, 1},
                  {1, 1, 1},
                  {4, 4}},
        SizerCase{"WidthInLocalSpace",
                  100,
                  50,
                  100,
                  O::Horizontal,
                  M::Local,
                  {3, 3, 1},
                  {1, 1, 1},
                  {2, 2}},
        SizerCase{"InWorldUnitsUnderAScaledParent",
                  100,
                  100,
                  100,
                  O::Vertical,
                  M::World,
                  {2, 4, 1},
                  {1, 1, 1},
                  {1, 0.5f}},
        SizerCase{"InAnotherObjectsSpace",
                  100,
                  100,
                  100,
                  O::Vertical,
                  M::Target,
                  {2, 4, 1},
                  {3, 5, 1},
                  {3, 2.5f}},
        // No sprite: 1 x 1 pixel at 1 a unit.
        SizerCase{"WithoutASprite", 0, 0, 0, O::Vertical, M::Local, {1, 1, 1}, {1, 1, 1}, {2, 2}}),
    [](const ::testing::TestParamInfo<SizerCase>& info) { return std::string(info.param.name); });

TEST(SpriteParticleSizerTest, CopiesTheSizedSpritesWorldScale) {
    auto host = layout_test::HostAt(720, 1280);
    SceneObject* sized = SceneObject::Create("Sized");
    // The sizer overwrites this scale in x and y. The particles' expected depth of 3 differs from
    // the 7 here, so it cannot be a plain copy of z.
    sized->transform()->SetLocalScale({3, 2, 7});
    auto* sizer = sized->AddComponent<Vorlent::SpriteSizer>();
    sizer->size = 3;  // a 1 x 1 unit sprite three units high
    sizer->orientation = O::Horizontal;
    SceneObject* particles = SceneObject::Create("Particles");
    // Created after the sizer, yet it sees this frame's size: it copies after the updates.
    particles->AddComponent<Vorlent::SpriteParticleSizer>()->targetSpriteSizer = sizer;
    host->Step();
    EXPECT_EQ(particles->transform()->localScale(), Vector3(3, 3, 3));
    // A second size and side check that the copy is repeated in later frames and not made just
    // once.
    sizer->size = 2;
    sizer->orientation = O::Vertical;
    host->Step();
    EXPECT_EQ(particles->transform()->localScale(), Vector3(2, 2, 2));
}

// The sizer keeps its default size, which leaves the sprite at a local scale of 1, so its world
// scale is the parent's 3 by 2. The side sized is the width, so the particles' z is 3, neither the
// height's 2 nor the parent's 7.
TEST(SpriteParticleSizerTest, TheThirdAxisFollowsTheSizedSide) {
    auto host = layout_test::HostAt(720, 1280);
    SceneObject* parent = SceneObject::Create("Parent");
    parent->transform()->SetLocalScale({3, 2, 7});
    SceneObject* sized = SceneObject::Create("Sized", parent);
    auto* sizer = sized->AddComponent<Vorlent::SpriteSizer>();
    sizer->orientation = O::Horizontal;
    SceneObject* particles = SceneObject::Create("Particles");
    particles->AddComponent<Vorlent::SpriteParticleSizer>()->targetSpriteSizer = sizer;
    host->Step();
    EXPECT_EQ(particles->transform()->localScale(), Vector3(3, 2, 3));
}

TEST(SyncRectTransformTest, CopiesTheWholePlacementEveryFrame) {
    auto host = layout_test::HostAt(720, 1280);
    engine::RectTransform* root = layout_test::MakeRect("Root", nullptr);
    // Anchors are fractions of the parent's size, so the root needs a real size for them to affect
    // the world positions compared at the end. Both rectangles share this parent, since equal
    // anchors and offsets give equal positions only under the same one.
    root->sizeDelta = {720, 1280};
    engine::RectTransform* from = layout_test::MakeRect("From", root->sceneObject());
    engine::RectTransform* to = layout_test::MakeRect("To", root->sceneObject());
    to->sceneObject()->AddComponent<Vorlent::SyncRectTransform>()->target = from;
    // Sets every property the test compares. From k = 1 to k = 2 at least one component changes in
    // each of them but the pivot: the width goes from 11 to 22 and the left anchor from 0.1 to
    // 0.2, for example. A copy made only at the start would fail in the second pass.
    auto place = [&](float k) {
        from->anchorMin = {0.1f * k, 0.2f};
        from->anchorMax = {0.6f, 0.3f * k};
        from->pivot = {0.25f, 0.75f};
        from->sizeDelta = {11 * k, 22};
        from->SetAnchoredPosition3D({5 * k, -6, 2});
        from->SetLocalScale({k, 2, 1});
    };
    for (float k : {1.0f, 2.0f}) {
        place(k);
        host->Step();
        EXPECT_EQ(to->anchorMin, from->anchorMin);
        EXPECT_EQ(to->anchorMax, from->anchorMax);
        EXPECT_EQ(to->pivot, from->pivot);
        EXPECT_EQ(to->sizeDelta, from->sizeDelta);
        EXPECT_EQ(to->anchoredPosition3D(), from->anchoredPosition3D());
        EXPECT_EQ(to->localScale(), from->localScale());
        EXPECT_NEAR(Vector3::Distance(to->position(), from->position()), 0, kEps);
    }
}

// Needs no host, unlike the other tests here. The scale must be exactly 1 after the reset, and
// both calls must report the same number.
TEST(DisplayScaleTest, IsTheLibrarysScaledDensity) {
    DisplayMetricsAndroid::Forget();
    EXPECT_EQ(Vorlent::DisplayScale::Value(), 1.0f);
    EXPECT_EQ(Vorlent::DisplayScale::Value(), Vorlent::DisplayMetricsAndroid::ScaledDensity());
}

}  // namespace

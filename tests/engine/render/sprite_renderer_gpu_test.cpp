// Sprites through the frame renderer on an offscreen context: which sprite covers the other
// by sorting, and the pixels of simple, flipped, sliced and tiled draws.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/resources.h"
#include "engine/core/transform.h"
#include "engine/frame/frame_renderer.h"
#include "engine/render/camera.h"
#include "engine/render/render_assets.h"
#include "engine/render/sorting_group.h"
#include "engine/render/sorting_layers.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture2d.h"
#include "tests/engine/render/gpu_test_context.h"
#include "tests/support/test_host.h"

namespace render_test {
namespace {

using engine::Color;
using engine::Color32;
using engine::SpriteDrawMode;

constexpr Color32 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};
constexpr Color32 kBlack{0, 0, 0, 255};

// Each test builds a small scene in its own host, advances it with one Step, and reads pixels back
// from the screen. The GL context outlives the host, as it belongs to the suite.
class SpriteGpuTest : public GpuTest {
protected:
    void SetUp() override {
        // The base goes first, because it makes the context current that everything created
        // afterwards draws with.
        GpuTest::SetUp();
        engine::RegisterRenderAssetLoaders();
        testing_support::TestHostOptions options =
            testing_support::TestHostOptions::WithAssets(OSTRELLE_TEST_FIXTURES "/render_scene");
        // The host's view has the same size as the context, so screen coordinates in the tests are
        // also pixels of the default target.
        options.width = kSize;
        options.height = kSize;
        options.openStore = false;
        host_ = std::make_unique<testing_support::TestHost>(options);
        // The layers are read again once the host exists, since its options name the fixture's
        // assets. The overlap cases depend on those layer names and their order.
        engine::SortingLayer::Reload();  // the fixture's Back, Default, Front
        engine::FrameRenderer::Install(host_->world());
        // Orthographic, z = -10 looking along +z, -1..1 in view: 32 pixels a world unit.
        engine::SceneObject* o = host_->MakeObject("Camera");
        o->transform()->SetPosition({0, 0, -10});
        auto* camera = o->AddComponent<engine::Camera>();
        camera->orthographic = true;
        // This is half the view's height, so 2 units fill 64 pixels, which gives the 32 pixels a
        // unit used in every expected column.
        camera->orthographicSize = 1;
        camera->clearFlags = engine::CameraClearFlags::SolidColor;
        // Pixels that no sprite covers are compared with kBlack, so the background must be exactly
        // this colour.
        camera->backgroundColor = Color::black();
    }
    // The host is destroyed before the layers are reloaded, so that the fixture's layers do not
    // carry over into tests that run later in the same process.
    void TearDown() override {
        host_.reset();
        engine::SortingLayer::Reload();
    }

    /// A sprite over a whole texture of `width` x `height` texels, filled by `texel(x, y)`.
    template <class F>
    static std::shared_ptr<engine::Sprite> MakeSprite(int width, int height, float pixelsPerUnit,
                                                      F texel) {
        auto texture = std::make_shared<engine::Texture2D>(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) texture->SetPixel(x, y, Color(texel(x, y)));
        // Without point sampling, neighbouring texels would blend at their borders and the exact
        // colour comparisons there would fail.
        texture->filterMode = engine::FilterMode::Point;
        texture->Apply();
        // No rectangle means the whole texture, with the pivot in its middle. The world size is
        // texels divided by pixelsPerUnit: 4 texels at 4 a unit make one unit, or 32 screen
        // pixels.
        return engine::Sprite::Create(texture, std::nullopt, {0.5f, 0.5f}, pixelsPerUnit);
    }
    static std::shared_ptr<engine::Sprite> Solid(Color32 colour) {
        return MakeSprite(2, 2, 2, [colour](int, int) { return colour; });  // one world unit
    }

    // The returned pointer is a plain reference to a component of an object made by host_, so it
    // must not be deleted, nor used once the host is gone.
    engine::SpriteRenderer* AddSprite(const std::string& name,
                                      std::shared_ptr<engine::Sprite> sprite,
                                      engine::Vector3 position,
                                      engine::SceneObject* parent = nullptr) {
        engine::SceneObject* o = host_->MakeObject(name, parent);
        o->transform()->SetPosition(position);
        auto* s = o->AddComponent<engine::SpriteRenderer>();
        s->sprite = std::move(sprite);
        return s;
    }

    // Binds the screen again before reading, since rendering a frame may have left another target
    // selected.
    Color32 ScreenAt(int x, int y) {
        device().BeginTarget({});
        return PixelAt(x, y);
    }

    std::unique_ptr<testing_support::TestHost> host_;
};

// Describes both sprites by the three things that compete in sorting: layer, order within it, and
// z. The camera looks from z = -10 along +z, so a smaller z is nearer.
struct OverlapCase {
    const char* name;
    const char* redLayer;
    int redOrder;
    float redZ;
    const char* blueLayer;
    int blueOrder;
    float blueZ;
    bool redInGroup;  // under a group in Default with order groupOrder at groupZ
    int groupOrder;
    float groupZ;
    // Expected colour where the two squares overlap.
    Color32 overlap;
};
// Makes failure output show the case's name instead of the raw bytes of the struct.
void PrintTo(const OverlapCase& c, std::ostream* os) {
    *os << c.name;
}

class SpriteOverlapTest : public SpriteGpuTest,
                          public ::testing::WithParamInterface<OverlapCase> {};

// Red (made first) and blue one-unit squares overlap in the middle of the screen.
TEST_P(SpriteOverlapTest, SortingDecidesWhichSpriteCoversTheOther) {
    const OverlapCase& c = GetParam();
    engine::SceneObject* parent = nullptr;
    if (c.redInGroup) {
        parent = host_->MakeObject("Group");
        parent->transform()->SetPosition({0, 0, c.groupZ});
        parent->AddComponent<engine::SortingGroup>()->sortingOrder = c.groupOrder;
    }
    // Red has to be created before blue: the tie case expects blue on top because it comes later
    // in the hierarchy.
    engine::SpriteRenderer* red = AddSprite("Red", Solid(kRed), {-0.25f, 0, c.redZ}, parent);
    red->sortingLayerName = c.redLayer;
    red->sortingOrder = c.redOrder;
    engine::SpriteRenderer* blue = AddSprite("Blue", Solid(kBlue), {0.25f, 0, c.blueZ});
    blue->sortingLayerName = c.blueLayer;
    blue->sortingOrder = c.blueOrder;

    host_->Step();

    // Red is centred at -0.25 and covers columns 8 to 39; blue at 0.25 covers 24 to 55. Column 32
    // lies in both, while 18 and 46 lie in one square each and show that both sprites were drawn
    // at all.
    EXPECT_EQ(ScreenAt(32, 32), c.overlap);
    EXPECT_EQ(ScreenAt(18, 32), kRed);
    EXPECT_EQ(ScreenAt(46, 32), kBlue);
}

// The cases rank the criteria: layer first, then order, then distance, then hierarchy. Red in
// Front with order -50 still covers blue in Default with 50, and red in Back loses despite a
// higher order and a nearer z. In a group, the group's values replace the member's: order 10
// counts instead of -100 and beats 5. Likewise red at z -5 would be nearer than blue at 0, but its
// group at z 5 is farther away, so blue covers it.
INSTANTIATE_TEST_SUITE_P(
    Sorting, SpriteOverlapTest,
    ::testing::Values(
        OverlapCase{"TieGoesToTheLaterInHierarchy", "Default", 0, 0, "Default", 0, 0, false, 0, 0,
                    kBlue},
        OverlapCase{"HigherOrderCovers", "Default", 1, 0, "Default", 0, 0, false, 0, 0, kRed},
        OverlapCase{"LaterLayerBeatsOrder", "Front", -50, 0, "Default", 50, 0, false, 0, 0, kRed},
        OverlapCase{"EarlierLayerIsCovered", "Back", 50, -5, "Default", 0, 5, false, 0, 0, kBlue},
        OverlapCase{"NearerCoversOnATie", "Default", 0, -2, "Default", 0, 2, false, 0, 0, kRed},
        OverlapCase{"GroupOrderStandsForItsMembers", "Default", -100, 0, "Default", 5, 0, true, 10,
                    0, kRed},
        OverlapCase{"GroupDistanceStandsForItsMembers", "Default", 0, -5, "Default", 0, 0, true, 0,
                    5, kBlue}),
    [](const auto& info) { return std::string(info.param.name); });

// One sprite, its renderer settings, and the colours expected along a single screen row.
struct DrawCase {
    const char* name;
    int texture;  // 0: left half red, right half blue, 4 x 4 at 4 pixels a unit (one unit)
                  // 1: the fixture's nine-slice sprite (8 x 8, borders 2, 8 pixels a unit)
    SpriteDrawMode mode;
    // In world units. Simple mode does not use it: the first case asks for 3 x 3 and still expects
    // the sprite's own one unit, columns 16 to 47.
    engine::Vector2 size;
    bool flipX, flipY;
    Color tint;
    // Sprites one unit high cover rows 16 to 47, and a nine-slice border of 2 texels is 8 pixels.
    // Row 20 therefore crosses the bottom corners, 32 the middle and 40 the top corners.
    int row;                                        // screen row sampled
    // Columns mostly come in pairs on either side of a colour change, so an edge that moves by one
    // pixel fails the test.
    std::vector<std::pair<int, Color32>> expected;  // column, colour
};
void PrintTo(const DrawCase& c, std::ostream* os) {
    *os << c.name;
}

class SpriteDrawTest : public SpriteGpuTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(SpriteDrawTest, PutsTheSpritesPixelsWhereExpected) {
    const DrawCase& c = GetParam();
    std::shared_ptr<engine::Sprite> sprite;
    if (c.texture == 0) {
        // The colour depends on x alone, so the texture shows horizontal flips and tile cuts but
        // would look the same flipped in y.
        sprite = MakeSprite(4, 4, 4, [](int x, int) { return x < 2 ? kRed : kBlue; });
    } else {
        std::string error;
        sprite = engine::Resources::Load<engine::Sprite>("sprites/nine", &error);
        // Fatal, because the renderer would otherwise be given a null sprite; the loader's message
        // is shown.
        ASSERT_NE(sprite, nullptr) << error;
    }
    engine::SpriteRenderer* r = AddSprite("Sprite", sprite, {0, 0, 0});
    r->drawMode = c.mode;
    // A size smaller than the borders is a case of its own. At 0.25 units the draw is 8 pixels
    // wide, but two borders want 8 each, so they shrink to 4 each and meet at column 32. The
    // middle part disappears, leaving green edges from 28 to 35.
    r->size = c.size;
    r->flipX = c.flipX;
    r->flipY = c.flipY;
    // The tint multiplies each channel: (0, 1, 1) turns red (1, 0, 0) into black and leaves blue
    // (0, 0, 1) as it is.
    r->color = c.tint;

    host_->Step();

    for (const auto& [x, colour] : c.expected) {
        // Adds the column to any failure inside the loop, which would otherwise show the two
        // colours without saying where they were read.
        SCOPED_TRACE("column " + std::to_string(x));
        EXPECT_EQ(ScreenAt(x, c.row), colour);
    }
}

// The screen is 64 x 64 at 32 pixels a unit, the sprite centred: a draw w units wide spans
// columns 32 - 16w .. 32 + 16w.
INSTANTIATE_TEST_SUITE_P(
    Modes, SpriteDrawTest,
    ::testing::Values(
        DrawCase{"SimpleKeepsItsOwnSize",
                 0,
                 SpriteDrawMode::Simple,
                 {3, 3},
                 false,
                 false,
                 Color::white(),
                 32,
                 {{15, kBlack}, {16, kRed}, {31, kRed}, {32, kBlue}, {47, kBlue}, {48, kBlack}}},
        DrawCase{"FlipXMirrorsAboutThePivot",
                 0,
                 SpriteDrawMode::Simple,
                 {1, 1},
                 true,
                 false,
                 Color::white(),
                 32,
                 {{16, kBlue}, {31, kBlue}, {32, kRed}, {47, kRed}}},
        DrawCase{"ColourTints",
                 0,
                 SpriteDrawMode::Simple,
                 {1, 1},
                 false,
                 false,
                 Color(0, 1, 1, 1),
                 32,
                 {{20, kBlack}, {40, kBlue}}},
        // 1.5 x 1 units: columns 8..55, rows 16..47; corners stay 2 texels = 8 pixels.
        DrawCase{"SlicedCornersKeepTheirPixelSize",
                 1,
                 SpriteDrawMode::Sliced,
                 {1.5f, 1},
                 false,
                 false,
                 Color::white(),
                 20,
                 {{7, kBlack},
                  {8, kRed},
                  {15, kRed},
                  {16, kGreen},
                  {47, kGreen},
                  {48, kRed},
                  {55, kRed},
                  {56, kBlack}}},
        DrawCase{"SlicedEdgesAndCentreStretch",
                 1,
                 SpriteDrawMode::Sliced,
                 {1.5f, 1},
                 false,
                 false,
                 Color::white(),
                 32,
                 {{8, kGreen}, {15, kGreen}, {16, kBlue}, {47, kBlue}, {48, kGreen}, {55, kGreen}}},
        DrawCase{"SlicedTopCornersToo",
                 1,
                 SpriteDrawMode::Sliced,
                 {1.5f, 1},
                 false,
                 false,
                 Color::white(),
                 40,
                 {{8, kRed}, {15, kRed}, {16, kGreen}, {48, kRed}}},
        DrawCase{
            "SlicedSmallerThanItsBordersShrinksThem",
            1,
            SpriteDrawMode::Sliced,
            {0.25f, 1},
            false,
            false,
            Color::white(),
            32,
            {{27, kBlack}, {28, kGreen}, {31, kGreen}, {32, kGreen}, {35, kGreen}, {36, kBlack}}},
        // One-unit tiles from column 8: a whole tile, then the left half of the next.
        DrawCase{"TiledRepeatsAndCutsTheLastTile",
                 0,
                 SpriteDrawMode::Tiled,
                 {1.5f, 1},
                 false,
                 false,
                 Color::white(),
                 32,
                 {{8, kRed},
                  {23, kRed},
                  {24, kBlue},
                  {39, kBlue},
                  {40, kRed},
                  {55, kRed},
                  {56, kBlack}}},
        DrawCase{"TiledKeepsSlicedCorners",
                 1,
                 SpriteDrawMode::Tiled,
                 {1.5f, 1},
                 false,
                 false,
                 Color::white(),
                 20,
                 {{8, kRed}, {15, kRed}, {16, kGreen}, {47, kGreen}, {48, kRed}, {55, kRed}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace render_test

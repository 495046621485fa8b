// Draws canvases on an offscreen GLES context and reads the pixels back.
#include "engine/ui/ui_renderer.h"

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/render/egl_offscreen_context.h"
#include "engine/render/shader.h"
#include "engine/ui/image.h"
#include "engine/ui/mesh_text.h"
#include "engine/ui/text.h"
#include "tests/engine/ui/ui_test_support.h"

using namespace engine;
using ui_test::MakeRect;

namespace {

constexpr int kW = 160, kH = 120;

class UiRendererGpuTest : public ui_test::UiTest {
protected:
    testing_support::TestHostOptions options() override {
        testing_support::TestHostOptions o;
        o.width = kW;
        o.height = kH;
        return o;
    }
    void SetUp() override {
        context = EglOffscreenContext::Create(kW, kH);
        ASSERT_TRUE(context) << "no offscreen GLES 3 context";
        Shader::SetDirectory(OSTRELLE_SOURCE_ASSETS "/shaders");
        UiTest::SetUp();
        UiRenderer::InstallStandaloneHook(host->world());
        canvas = MakeOverlayCanvas();
    }
    void TearDown() override {
        UiTest::TearDown();
        context.reset();
    }
    /// RGBA of the whole screen, bottom row first.
    std::vector<uint8_t> Frame() {
        context->device().BeginTarget({});
        return context->device().ReadPixels({0, 0, kW, kH});
    }
    static const uint8_t* At(const std::vector<uint8_t>& px, int x, int y) {
        return &px[(y * kW + x) * 4];
    }
    /// Pixels brighter than black inside (or outside) a pixel rect.
    static int LitPixels(const std::vector<uint8_t>& px, PixelRect r, bool inside) {
        int n = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const bool in = x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
                const uint8_t* p = At(px, x, y);
                if (in == inside && (p[0] > 24 || p[1] > 24 || p[2] > 24)) ++n;
            }
        return n;
    }

    std::unique_ptr<EglOffscreenContext> context;
    Canvas* canvas = nullptr;
};

TEST_F(UiRendererGpuTest, ImageDrawsItsColourInItsRect) {
    RectTransform* rt =
        MakeRect("Red", canvas->sceneObject(), {{0, 0}, {0, 0}, {0, 0}, {40, 30}, {80, 60}});
    rt->sceneObject()->AddComponent<Image>()->color = Color(1, 0, 0, 1);
    host->Step();
    const auto px = Frame();
    const uint8_t* in = At(px, 80, 60);
    EXPECT_GT(in[0], 250);
    EXPECT_LT(in[1], 5);
    EXPECT_LT(in[2], 5);
    EXPECT_EQ(LitPixels(px, {40, 30, 80, 60}, false), 0) << "nothing drawn outside the rect";
    EXPECT_EQ(LitPixels(px, {40, 30, 80, 60}, true), 80 * 60);
}

TEST_F(UiRendererGpuTest, ColourChangedAfterLateUpdateShowsInTheSameFrame) {
    RectTransform* rt = MakeRect("Tile", canvas->sceneObject(), ui_test::Fill());
    auto* image = rt->sceneObject()->AddComponent<Image>();
    image->color = Color(1, 0, 0, 1);
    // Runs after the UI's layout hook, as a colour animation applied late in the frame would.
    host->world().AddHook(World::Phase::Layout,
                          [image] { image->color = Color(0, 1, 0, 1) * Color(1, 1, 1, 1); });
    host->Step();
    const auto frame = Frame();  // keep the pixels alive while p points into them
    const uint8_t* p = At(frame, kW / 2, kH / 2);
    EXPECT_LT(p[0], 5);
    EXPECT_GT(p[1], 250) << "the draw read the colour set after layout";
}

TEST_F(UiRendererGpuTest, LaterSiblingsDrawOverEarlierOnes) {
    MakeRect("Back", canvas->sceneObject(), ui_test::Fill())
        ->sceneObject()
        ->AddComponent<Image>()
        ->color = Color(0, 0, 1, 1);
    RectTransform* front =
        MakeRect("Front", canvas->sceneObject(), {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {20, 20}});
    front->sceneObject()->AddComponent<Image>()->color = Color(1, 1, 0, 0.5f);
    host->Step();
    const auto px = Frame();
    EXPECT_GT(At(px, 10, 10)[0], 120) << "half-transparent yellow over blue";
    EXPECT_GT(At(px, 10, 10)[2], 120);
    EXPECT_GT(At(px, 100, 100)[2], 250);
    EXPECT_LT(At(px, 100, 100)[0], 5);
}

TEST_F(UiRendererGpuTest, TextWithJapaneseAndLatinCoversItsRectOnly) {
    const PixelRect box{10, 40, 140, 40};
    RectTransform* rt = MakeRect("Label", canvas->sceneObject(),
                                 {{0, 0},
                                  {0, 0},
                                  {0, 0},
                                  {float(box.x), float(box.y)},
                                  {float(box.width), float(box.height)}});
    auto* text = rt->sceneObject()->AddComponent<Text>();
    text->fontSize = 20;
    text->SetText("Hello 日本語 和文も折り返して切り詰める");
    host->Step();
    const auto px = Frame();
    // The first line lays "Hello " on the left and Japanese on the right; later lines are cut.
    EXPECT_GT(LitPixels(px, {box.x, box.y, 50, box.height}, true), 40) << "Latin glyphs drew";
    EXPECT_GT(LitPixels(px, {box.x + 65, box.y, 70, box.height}, true), 60)
        << "Japanese glyphs drew";
    EXPECT_EQ(LitPixels(px, box, false), 0) << "wrapped and truncated inside the rect";
}

TEST_F(UiRendererGpuTest, MeshTextDrawsFromTheDistanceFieldAtlas) {
    RectTransform* rt =
        MakeRect("Title", canvas->sceneObject(), {{0, 0}, {0, 0}, {0, 0}, {0, 20}, {160, 80}});
    auto* label = rt->sceneObject()->AddComponent<MeshText>();
    label->fontSize = 40;
    label->color = Color(0, 1, 0, 1);
    label->alignment = TextAlignmentOptions::Center;
    label->SetText("写真 OK");
    host->Step();
    ASSERT_NE(label->fontAsset(), nullptr);
    const auto px = Frame();
    int green = 0, red = 0;
    for (int y = 20; y < 100; ++y)
        for (int x = 0; x < kW; ++x) {
            green += At(px, x, y)[1] > 128;
            red += At(px, x, y)[0] > 64;
        }
    EXPECT_GT(green, 200) << "the face colour follows the graphic's colour";
    EXPECT_EQ(red, 0);
    EXPECT_EQ(LitPixels(px, {0, 20, 160, 80}, false), 0);
}

}  // namespace

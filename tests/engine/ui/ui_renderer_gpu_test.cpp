// Draws canvases on an offscreen GLES context and reads the pixels back.
#include "engine/ui/ui_renderer.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/world.h"
#include "engine/render/egl_offscreen_context.h"
#include "engine/render/shader.h"
#include "engine/ui/image.h"
#include "engine/ui/mesh_text.h"
#include "engine/ui/text.h"
#include "tests/engine/ui/ui_gpu_test_support.h"

using namespace engine;
using ui_test::MakeRect;

namespace {

constexpr int kW = 160, kH = 120;

class UiRendererGpuTest : public ui_test::UiGpuTest<kW, kH> {
protected:
    void SetUp() override {
        UiGpuTest::SetUp();
        canvas = MakeOverlayCanvas();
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

// Frames as the program draws them: each one presented, so that the device may skip a frame
// that records what the last one did.
class UiRendererFrameGpuTest : public UiRendererGpuTest {
protected:
    void SetUp() override {
        UiRendererGpuTest::SetUp();
        tile =
            MakeRect("Tile", canvas->sceneObject(), {{0, 0}, {0, 0}, {0, 0}, {10, 10}, {60, 40}});
        image = tile->sceneObject()->AddComponent<Image>();
        image->color = Color(1, 0, 0, 1);
        RectTransform* box =
            MakeRect("Label", canvas->sceneObject(), {{0, 0}, {0, 0}, {0, 0}, {80, 60}, {80, 40}});
        label = box->sceneObject()->AddComponent<Text>();
        label->fontSize = 24;
        label->SetText("12 km");
    }
    void Present() {
        host->Step();
        context->device().Present();
    }
    /// The screen as it stands, read without starting a frame's drawing.
    std::vector<uint8_t> Screen() { return context->device().ReadPixels({0, 0, kW, kH}); }
    /// The same scene drawn from nothing: no kept batch, mesh or recorded frame.
    std::vector<uint8_t> DrawnAfresh() {
        UiRenderer::Instance().Reset();
        context->device().InvalidateFrame();
        Present();
        return Screen();
    }

    RectTransform* tile = nullptr;
    Image* image = nullptr;
    Text* label = nullptr;
};

// A frame that draws what the last one drew runs no drawing, sends no mesh again, and the
// screen keeps the last picture.
TEST_F(UiRendererFrameGpuTest, AnUnchangedFrameIsSkippedAndTheScreenKeepsItsPicture) {
    Present();
    const auto drawn = Screen();
    ASSERT_GT(At(drawn, 30, 30)[0], 250) << "the red tile";
    ASSERT_GT(LitPixels(drawn, {80, 60, 80, 40}, true), 20) << "the label";
    Present();  // runs, since reading the screen ran the start of it
    const long long uploads = UiRenderer::Instance().meshUploads();
    for (int i = 0; i < 3; ++i) {
        Present();
        EXPECT_TRUE(context->device().lastFrameSkipped()) << "frame " << i;
    }
    EXPECT_EQ(UiRenderer::Instance().meshUploads(), uploads);
    EXPECT_EQ(Screen(), drawn);
}

// Whatever changes between two frames is drawn in the next one, exactly as the same scene
// drawn from nothing, and the frame after that is skipped again.
TEST_F(UiRendererFrameGpuTest, AChangeIsDrawnInTheNextFrameAsIfDrawnAfresh) {
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a label's text", [this] { label->SetText("88 km"); }},
        {"a label's colour", [this] { label->color = Color(0, 1, 0, 1); }},
        {"an image's colour", [this] { image->color = Color(0, 0, 1, 1); }},
        {"an object switched off", [this] { tile->sceneObject()->SetActive(false); }},
        {"an image disabled", [this] { image->SetEnabled(false); }},
        {"an object moved",
         [this] {
             tile->SetAnchoredPosition3D({50, 5, 0});
         }},
        {"an object added",
         [this] {
             MakeRect("New", canvas->sceneObject(), {{0, 0}, {0, 0}, {0, 0}, {0, 80}, {30, 30}})
                 ->sceneObject()
                 ->AddComponent<Image>()
                 ->color = Color(1, 1, 0, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Present();
        Present();
        Present();
        const auto before = Screen();
        Present();
        Present();
        ASSERT_TRUE(context->device().lastFrameSkipped());

        c.change();
        Present();
        EXPECT_FALSE(context->device().lastFrameSkipped());
        const auto changed = Screen();
        EXPECT_NE(changed, before);
        Present();
        Present();
        EXPECT_TRUE(context->device().lastFrameSkipped()) << "steady again";
        EXPECT_EQ(Screen(), changed);
        EXPECT_EQ(DrawnAfresh(), changed);
    }
}

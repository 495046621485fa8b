// The gradient as drawn: its colours carry the image's colour once, and a transition tint
// still applies over them.
#include <gtest/gtest.h>

#include "app/ui/gradation_image.h"
#include "engine/render/egl_offscreen_context.h"
#include "engine/render/shader.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_renderer.h"
#include "tests/engine/ui/ui_gpu_test_support.h"

using namespace engine;

namespace {

// Wide enough for three columns of 40 pixels, so one frame can compare three images.
constexpr int kW = 120, kH = 40;

class GradationDrawTest : public ui_test::UiGpuTest<kW, kH> {
protected:
    void SetUp() override {
        UiGpuTest::SetUp();
        canvas = MakeOverlayCanvas();
    }
    /// A 40 x 40 white image in column `column` (0..2), drawn over black.
    Image* Column(int column, const Color& colour) {
        // Anchors and pivot are all zero, so the position is an offset from the canvas corner:
        // column 2 starts at x = 80.
        RectTransform* rt = ui_test::MakeRect(
            "Column", canvas->sceneObject(),
            {{0, 0}, {0, 0}, {0, 0}, {40.0f * static_cast<float>(column), 0}, {40, 40}});
        auto* image = rt->sceneObject()->AddComponent<Image>();
        image->color = colour;
        return image;
    }
    // Binds the default target and reads back a single pixel as four bytes. The tests sample y =
    // 20, the middle of the 40 pixel height, so the result does not depend on which way up the
    // rows run.
    Color32 At(int x, int y) {
        context->device().BeginTarget({});
        const auto px = context->device().ReadPixels({x, y, 1, 1});
        return {px[0], px[1], px[2], px[3]};
    }

    Canvas* canvas = nullptr;
};

// White at half alpha over black gives about 128. If the alpha went in through both the vertex
// colours and the image colour, the second column would show about 64, far outside the tolerance
// of 2.
TEST_F(GradationDrawTest, HalfAlphaShowsAsHalfNotAQuarter) {
    Column(0, Color(1, 1, 1, 0.5f));  // no effect: the image's own colour
    Image* graded = Column(1, Color(1, 1, 1, 0.5f));
    auto* g = graded->sceneObject()->AddComponent<GradationImage>();
    g->startColor = g->endColor = Color32(255, 255, 255, 255);
    Image* tinted = Column(2, Color(1, 1, 1, 1));
    auto* t = tinted->sceneObject()->AddComponent<GradationImage>();
    t->startColor = t->endColor = Color32(255, 255, 255, 255);
    // A duration of 0 applies the tint at once, so the single frame below already shows it. A
    // gradient that ignored the tint would read 255.
    tinted->CrossFadeColor(Color(0.5f, 0.5f, 0.5f, 1), 0);
    host->Step();

    const Color32 plain = At(20, 20), gradient = At(60, 20), tint = At(100, 20);
    EXPECT_NEAR(plain.r, 128, 2);
    EXPECT_NEAR(gradient.r, plain.r, 2) << "the image's alpha counted once";
    EXPECT_NEAR(tint.r, 128, 2) << "a pressed-button tint still dims the gradient";
}

TEST_F(GradationDrawTest, TheGradientRunsAcrossTheImage) {
    Image* image = Column(0, Color::white());
    // Widened to the whole target, so the position along the gradient is x / 120.
    image->rectTransform()->sizeDelta = {120, 40};
    auto* g = image->sceneObject()->AddComponent<GradationImage>();
    g->startColor = Color32(255, 0, 0, 255);
    g->endColor = Color32(0, 0, 255, 255);
    host->Step();
    // The centre of pixel 2 lies at 2.5 / 120, about 0.02, where red is still about 250; pixel 117
    // mirrors this for blue. The limit of 245 leaves room for rounding.
    EXPECT_GT(At(2, 20).r, 245);
    EXPECT_GT(At(117, 20).b, 245);
    const Color32 middle = At(60, 20);
    EXPECT_NEAR(middle.r, 128, 4);
    EXPECT_NEAR(middle.b, 128, 4);
}

}  // namespace

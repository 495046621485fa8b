// The shipped paint materials: dabs of the brush accumulate in a texture that starts
// transparent and is never cleared, the later dab on top; the paint plane shows that
// texture over the picture, which stays as it was where nothing is painted.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/resources.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/render_assets.h"
#include "engine/render/render_texture.h"
#include "tests/engine/render/gpu_test_context.h"

namespace render_test {
namespace {

using engine::Color;
using engine::Color32;
using engine::Rect;

constexpr Color32 kClear{0, 0, 0, 0}, kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255};

class PaintShaderTest : public GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        engine::RegisterRenderAssetLoaders();
        engine::Resources::SetRoot(OSTRELLE_SOURCE_ASSETS);
        std::string error;
        auto brush = engine::Resources::Load<engine::Material>("materials/Paint Brush", &error);
        ASSERT_TRUE(brush) << error;
        brush_ = std::make_shared<engine::Material>(*brush);
        auto plane = engine::Resources::Load<engine::Material>("materials/Paint Plane", &error);
        ASSERT_TRUE(plane) << error;
        plane_ = std::make_shared<engine::Material>(*plane);
        paint_ = std::make_shared<engine::RenderTexture>(kSize, kSize, 1);
        plane_->SetTexture("_MainTex2", paint_);
    }
    void TearDown() override { engine::Resources::Clear(); }

    /// One dab of `colour` over the square `r` of the paint texture.
    void Dab(const Color& colour, const Rect& r) {
        brush_->SetColor(colour);
        device().BeginTarget(paint_->GetNativeTarget());
        DrawRect(*brush_, r);
    }
    Color32 PaintAt(int x, int y) {
        device().BeginTarget(paint_->GetNativeTarget());
        return PixelAt(x, y);
    }

    std::shared_ptr<engine::Material> brush_, plane_;
    std::shared_ptr<engine::RenderTexture> paint_;
};

TEST_F(PaintShaderTest, ADabIsSoftAndRoundInATextureThatStartsTransparent) {
    Dab(Color(1, 1, 1, 1), Rect(0, 0, 32, 32));
    EXPECT_EQ(PaintAt(16, 16), kWhite);
    EXPECT_EQ(PaintAt(48, 48), kClear) << "untouched texels";
    EXPECT_EQ(PaintAt(1, 1), kClear) << "the square's corner lies outside the round dab";
    // Towards the rim the dab fades; what it leaves stays premultiplied (grey = alpha).
    const Color32 rim = PaintAt(16, 30);
    EXPECT_GT(rim.a, 10);
    EXPECT_LT(rim.a, 245);
    EXPECT_NEAR(rim.r, rim.a, 1);
}

struct OverCase {
    const char* name;
    Color first, second;
    Color32 centre;
};
void PrintTo(const OverCase& c, std::ostream* os) {
    *os << c.name;
}

class PaintShaderOverTest : public PaintShaderTest,
                            public ::testing::WithParamInterface<OverCase> {};

TEST_P(PaintShaderOverTest, TheLaterDabCoversTheEarlierOne) {
    const OverCase& c = GetParam();
    Dab(c.first, Rect(0, 0, 32, 32));
    Dab(c.second, Rect(16, 0, 32, 32));  // overlapping, half a dab to the right
    EXPECT_EQ(PaintAt(28, 16), c.centre) << "inside the second dab's full-strength core";
    EXPECT_EQ(PaintAt(12, 16), Color32(c.first)) << "the first dab's core beside it stays";
}

INSTANTIATE_TEST_SUITE_P(
    Brushes, PaintShaderOverTest,
    ::testing::Values(OverCase{"WhiteOverBlack", Color(0, 0, 0, 1), Color(1, 1, 1, 1), kWhite},
                      OverCase{"BlackOverWhite", Color(1, 1, 1, 1), Color(0, 0, 0, 1), kBlack},
                      OverCase{"WhiteOverWhite", Color(1, 1, 1, 1), Color(1, 1, 1, 1), kWhite}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PaintShaderTest, TranslucentDabsAddUpLikeLayers) {
    // Each half-strength layer covers half of what shows through: 1/2, 3/4, 7/8.
    const int expected[] = {128, 191, 223};
    for (int layer = 0; layer < 3; ++layer) {
        Dab(Color(1, 1, 1, 0.5f), Rect(0, 0, 32, 32));
        const Color32 c = PaintAt(16, 16);
        EXPECT_NEAR(c.a, expected[layer], 1) << "layer " << layer + 1;
        EXPECT_NEAR(c.r, expected[layer], 1) << "premultiplied";
    }
    // A black layer over that darkens it but adds to the cover.
    Dab(Color(0, 0, 0, 0.5f), Rect(0, 0, 32, 32));
    EXPECT_NEAR(PaintAt(16, 16).a, 239, 1);
    EXPECT_NEAR(PaintAt(16, 16).r, 112, 1);
}

TEST_F(PaintShaderTest, ThePlaneShowsThePaintOverThePictureAndThePictureWhereNoneIs) {
    // Cleared as a draw camera left at its default background would clear it: a colour
    // without alpha, which must show nothing.
    device().BeginTarget(paint_->GetNativeTarget());
    device().Clear(true, engine::Camera().backgroundColor, true);
    Dab(Color(1, 1, 1, 1), Rect(0, 0, 32, 32));      // light, bottom-left
    Dab(Color(0, 0, 0, 1), Rect(32, 32, 32, 32));    // dark, top-right
    Dab(Color(1, 1, 1, 0.5f), Rect(32, 0, 32, 32));  // half-strength light, bottom-right

    device().BeginTarget({});
    const Color picture(0.2f, 0.4f, 0.6f, 1);
    FillRect(Rect(0, 0, kSize, kSize), picture);
    DrawRect(*plane_, Rect(0, 0, kSize, kSize));

    EXPECT_EQ(PixelAt(16, 16), kWhite);
    EXPECT_EQ(PixelAt(48, 48), kBlack);
    EXPECT_EQ(PixelAt(16, 48), Color32(picture)) << "unpainted: the picture unchanged";
    const Color32 half = PixelAt(48, 16);
    EXPECT_NEAR(half.r, 0.5 * 51 + 128, 2);
    EXPECT_NEAR(half.b, 0.5 * 153 + 128, 2);
}

}  // namespace
}  // namespace render_test

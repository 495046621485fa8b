// The shipped nine-slice sprites drawn Sliced give the pixels of the whole picture they stand
// for (corners and edges as drawn, the middle repeated to the shown size) drawn Simple.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/egl_offscreen_context.h"
#include "engine/render/shader.h"
#include "engine/render/sprite.h"
#include "engine/render/texture2d.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_renderer.h"
#include "tests/engine/ui/ui_gpu_test_support.h"

using namespace engine;
using ui_test::MakeRect;

namespace {

constexpr int kW = 320, kH = 240;

std::string ReadAsset(const std::string& path) {
    std::ifstream in(std::string(OSTRELLE_SOURCE_ASSETS "/") + path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The sprite of `name` as shipped (its PNG and side file).
std::shared_ptr<Sprite> ShippedSprite(const std::string& name) {
    const std::string png = ReadAsset(name + ".png");
    auto texture = Texture2D::FromPNG({reinterpret_cast<const uint8_t*>(png.data()), png.size()});
    if (!texture) return nullptr;
    auto sprite = Sprite::Create(texture);
    if (sprite->ApplySettings(ReadAsset(name + ".sprite.json"))) return nullptr;
    return sprite;
}

/// Index into the nine-slice sprite of pixel `i` of the whole picture `whole` pixels long:
/// the borders as they stand, the middle repeated.
int SourceIndex(int i, int whole, int size, int lowBorder, int highBorder) {
    if (lowBorder == 0 && highBorder == 0) return i;  // not sliced along this axis
    if (i < lowBorder) return i;
    if (i >= whole - highBorder) return i - (whole - size);
    const int middle = size - lowBorder - highBorder;
    return lowBorder + (i - lowBorder) % middle;
}

/// The whole picture a nine-slice sprite stands for, `width` x `height` pixels.
std::shared_ptr<Sprite> WholePicture(const Sprite& sliced, int width, int height) {
    const Texture2D& small = *sliced.texture;
    const std::vector<Color32> from = small.GetPixels32();
    const int sw = small.width(), sh = small.height();
    const Vector4 b = sliced.border;  // left, bottom, right, top
    std::vector<Color32> to(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int sx = SourceIndex(x, width, sw, int(b.x), int(b.z));
            const int sy = SourceIndex(y, height, sh, int(b.y), int(b.w));
            to[size_t(y) * size_t(width) + size_t(x)] = from[size_t(sy) * size_t(sw) + size_t(sx)];
        }
    auto texture = std::make_shared<Texture2D>(width, height);
    texture->SetPixels32(to);
    return Sprite::Create(texture, std::nullopt, {0.5f, 0.5f}, sliced.pixelsPerUnit);
}

class ImageSliceGpuTest : public ui_test::UiGpuTest<kW, kH> {
protected:
    /// The screen with `image` drawn `type` at (x, y) units, `w` x `h` units, on a canvas of
    /// scale factor `scale`.
    std::vector<uint8_t> Draw(std::shared_ptr<Sprite> sprite, Image::Type type, float scale,
                              Vector2 at, Vector2 size) {
        Canvas* canvas = MakeOverlayCanvas("Canvas" + std::to_string(++canvases));
        canvas->SetScaleFactor(scale);
        canvas->UpdateRootRect();
        RectTransform* rt =
            MakeRect("Shape", canvas->sceneObject(), {{0, 0}, {0, 0}, {0, 0}, at, size});
        auto* image = rt->sceneObject()->AddComponent<Image>();
        image->sprite = std::move(sprite);
        image->type = type;
        image->color = Color(0.18f, 0.42f, 0.92f, 0.8f);
        host->Step();
        context->device().BeginTarget({});
        auto pixels = context->device().ReadPixels({0, 0, kW, kH});
        DestroyImmediate(canvas->sceneObject());
        host->Step();
        return pixels;
    }

    int canvases = 0;
};

// Sprites sliced both ways and one way only, at the scale factors of small, reference and
// dense screens, placed off the pixel grid.
TEST_F(ImageSliceGpuTest, ShippedSlicedSpritesDrawAsTheirWholePictures) {
    struct Case {
        const char* sprite;
        Vector2 shownUnits;
    };
    const Case cases[] = {
        {"sprites/home/card_distance", {76, 58}},
        {"sprites/ui/popup_card", {90, 70}},
        {"sprites/camera/pill_km", {120, 84}},
        {"sprites/home/pill_slider", {150, 12}},
    };
    for (const Case& c : cases) {
        const auto sliced = ShippedSprite(c.sprite);
        ASSERT_TRUE(sliced) << c.sprite;
        ASSERT_GT(sliced->border.x, 0) << c.sprite << " is a nine-slice sprite";
        const float ppu = sliced->pixelsPerUnit / 100;  // sprite pixels per canvas unit
        const auto whole =
            WholePicture(*sliced, int(c.shownUnits.x * ppu), int(c.shownUnits.y * ppu));
        for (const float scale : {0.45f, 1.0f, 1.7f, 2.5f}) {
            if (c.shownUnits.x * scale > kW - 8 || c.shownUnits.y * scale > kH - 8) continue;
            SCOPED_TRACE(std::string(c.sprite) + " at scale " + std::to_string(scale));
            const Vector2 at{3.3f / scale, 2.6f / scale};
            const auto expected = Draw(whole, Image::Type::Simple, scale, at, c.shownUnits);
            const auto drawn = Draw(sliced, Image::Type::Sliced, scale, at, c.shownUnits);
            ASSERT_EQ(drawn.size(), expected.size());
            int worst = 0, lit = 0;
            for (size_t i = 0; i < drawn.size(); ++i) {
                worst = std::max(worst, std::abs(int(drawn[i]) - int(expected[i])));
                lit += expected[i] > 0;
            }
            EXPECT_GT(lit, 0) << "the whole picture was drawn";
            EXPECT_LE(worst, 1) << "largest difference of a channel, in grey levels";
        }
    }
}

}  // namespace

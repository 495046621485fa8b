/*
 * Builds the mesh of a single image straight into a VertexHelper and checks vertex counts, x
 * positions, one texture coordinate and vertex colours. Each test changes the fixture's image or
 * its sprite, calls BuildMesh and reads the helper, with no frame stepped in between. Several
 * tests build repeatedly into the same helper, so their counts hold only if a build replaces the
 * earlier mesh instead of adding to it. Positions are relative to the image's centred pivot, which
 * puts the 200-unit width at -100 to 100.
 */
#include "engine/ui/image.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/render/sprite.h"
#include "engine/render/texture2d.h"
#include "engine/ui/base_mesh_effect.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/vertex_helper.h"
#include "tests/engine/ui/ui_test_support.h"

using namespace engine;
using ui_test::MakeRect;

namespace {

/// Recolours the bottom vertices, as a vertical gradient effect does.
class BottomTint : public BaseMeshEffect {
public:
    Color32 tint{255, 0, 0, 255};
    void ModifyMesh(VertexHelper& vh) override {
        // Starts above the positions used here, so the first vertex replaces it. An empty mesh
        // skips both loops.
        float minY = 1e9f;
        for (const auto& v : vh.vertices()) minY = std::min(minY, v.position.y);
        for (int i = 0; i < vh.currentVertCount(); ++i) {
            UIVertex v;
            vh.PopulateUIVertex(v, i);
            // Exact float comparison works because minY was copied from one of these same
            // positions and no vertex is moved.
            if (v.position.y == minY) v.color = tint;
            vh.SetUIVertex(v, i);
        }
    }
};

class ImageTest : public ui_test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        canvas = MakeOverlayCanvas();
        // A 32 x 32 sprite with 8-pixel borders, on a 200 x 100 image (pivot at the centre).
        sprite = Sprite::Create(std::make_shared<Texture2D>(32, 32), std::nullopt, {0.5f, 0.5f},
                                100, {8, 8, 8, 8});
        RectTransform* rt =
            MakeRect("Image", canvas->sceneObject(),
                     {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}});
        image = rt->sceneObject()->AddComponent<Image>();
        image->sprite = sprite;
    }
    // Collapses the edges that neighbouring quads share: the 36 vertices of a sliced mesh come
    // down to four column positions. The tests compare the set exactly, so expected values must be
    // exact floats.
    std::set<float> Xs() const {
        std::set<float> xs;
        for (const auto& v : vh.vertices()) xs.insert(v.position.x);
        return xs;
    }
    Canvas* canvas = nullptr;
    std::shared_ptr<Sprite> sprite;
    Image* image = nullptr;
    VertexHelper vh;
};

TEST_F(ImageTest, NoSpriteIsOneQuadOverTheRect) {
    image->sprite = nullptr;
    image->BuildMesh(vh);
    ASSERT_EQ(vh.currentVertCount(), 4);
    EXPECT_EQ(vh.currentIndexCount(), 6);
    EXPECT_EQ(Xs(), (std::set<float>{-100, 100}));
    EXPECT_EQ(image->mainTextureFor(0), nullptr) << "drawn with white";
}

TEST_F(ImageTest, SlicedKeepsBordersAndScalesThemByPixelsPerUnit) {
    image->type = Image::Type::Sliced;
    image->BuildMesh(vh);
    EXPECT_EQ(vh.currentVertCount(), 9 * 4);
    // The 8-pixel borders are drawn 8 units wide, so the inner columns sit at 100 - 8 = 92. Below,
    // a multiplier of 2 halves them to 4 (96), and a reference of 200 against the sprite's 100
    // doubles them to 16 (84).
    EXPECT_EQ(Xs(), (std::set<float>{-100, -92, 92, 100}));
    image->pixelsPerUnitMultiplier = 2;  // thinner borders
    image->BuildMesh(vh);
    EXPECT_EQ(Xs(), (std::set<float>{-100, -96, 96, 100}));
    auto* scaler = canvas->sceneObject()->AddComponent<CanvasScaler>();
    scaler->referencePixelsPerUnit = 200;  // sprite pixels count double against the reference
    image->pixelsPerUnitMultiplier = 1;
    image->BuildMesh(vh);
    EXPECT_EQ(Xs(), (std::set<float>{-100, -84, 84, 100}));
    image->fillCenter = false;
    image->BuildMesh(vh);
    EXPECT_EQ(vh.currentVertCount(), 8 * 4);
}

TEST_F(ImageTest, SlicedBordersShrinkInARectSmallerThanThem) {
    image->type = Image::Type::Sliced;
    // Two 8-unit borders need 16 units but only 8 are there, so each shrinks to 4 and the inner
    // columns meet at 0.
    image->rectTransform()->sizeDelta = {8, 100};
    image->BuildMesh(vh);
    EXPECT_EQ(Xs(), (std::set<float>{-4, 0, 4}));
}

TEST_F(ImageTest, TiledRepeatsTheSpriteAtNativeSize) {
    // The image holds the same sprite object, so clearing the border here reaches it; the whole 32
    // x 32 sprite then becomes the tile.
    sprite->border = {};
    image->type = Image::Type::Tiled;
    image->BuildMesh(vh);
    // 200 / 32 = 6.25 tiles across, 100 / 32 = 3.125 down: 7 x 4 quads, the last ones cut.
    EXPECT_EQ(vh.currentVertCount(), 7 * 4 * 4);
    // Looks only at vertices on the right edge. Six whole tiles cover 192 units, so the last is 8
    // wide and ends at u = 8 / 32 = 0.25.
    float maxU = 0;
    for (const auto& v : vh.vertices())
        if (v.position.x == 100) maxU = std::max(maxU, v.uv0.x);
    EXPECT_NEAR(maxU, 0.25f, 1e-4f) << "the cut tile samples a quarter of the sprite";
}

TEST_F(ImageTest, FilledHorizontalShowsPartOfTheSprite) {
    image->type = Image::Type::Filled;
    image->fillAmount = 0.25f;
    image->BuildMesh(vh);
    // A quarter of 200 is 50 units, counted from the left edge; with fillOrigin 1 the same 50 are
    // counted from the right.
    EXPECT_EQ(Xs(), (std::set<float>{-100, -50}));
    image->fillOrigin = 1;
    image->BuildMesh(vh);
    EXPECT_EQ(Xs(), (std::set<float>{50, 100}));
    image->fillAmount = 0;
    image->BuildMesh(vh);
    EXPECT_EQ(vh.currentVertCount(), 0);
}

TEST_F(ImageTest, PreserveAspectFitsTheSpriteInTheRect) {
    image->preserveAspect = true;
    image->BuildMesh(vh);
    EXPECT_EQ(Xs(), (std::set<float>{-50, 50})) << "a square sprite in a 200 x 100 rect";
}

TEST_F(ImageTest, MeshEffectsRunAfterPopulateInComponentOrder) {
    auto* first = image->sceneObject()->AddComponent<BottomTint>();
    auto* second = image->sceneObject()->AddComponent<BottomTint>();
    second->tint = {0, 0, 255, 255};
    // Both effects pick the same two bottom vertices, since neither moves anything, so the colour
    // left there tells which ran last.
    image->BuildMesh(vh);
    int blue = 0;
    for (const auto& v : vh.vertices()) blue += v.color == Color32(0, 0, 255, 255);
    EXPECT_EQ(blue, 2) << "the later effect wins";
    second->SetEnabled(false);
    image->BuildMesh(vh);
    int red = 0;
    for (const auto& v : vh.vertices()) red += v.color == Color32(255, 0, 0, 255);
    EXPECT_EQ(red, 2) << "a disabled effect is skipped";
    (void)first;
}

}  // namespace

/*
 * Checks the vertex colours that a gradient effect writes into the mesh of a UI graphic. The
 * fixture puts a 100 x 50 object under a canvas; a test adds an Image or the Strip graphic to it,
 * then the effect through AddEffect. Colours builds the graphic's mesh into the shared vertex
 * helper and returns the colours in vertex order. Tests also read colorsFinal from that same
 * helper, so the flag belongs to the mesh built last.
 */
#include "app/ui/gradation_image.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/vertex_helper.h"
#include "tests/support/test_host.h"

using engine::Color;
using engine::Color32;

namespace {

/// A graphic that is not an image: a strip of vertices at x 0, 50 and 100 (or all at x 0).
class Strip : public engine::Graphic {
public:
    // Puts all six vertices at x = 0, so the mesh has no extent along the horizontal axis.
    bool flat = false;

protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override {
        // Vertices come out column by column, low y first: 0 and 1 at x = 0, 2 and 3 at x = 50, 4
        // and 5 at x = 100.
        for (int column = 0; column < 3; ++column)
            for (float y : {0.0f, 20.0f}) {
                const float x = flat ? 0.0f : 50.0f * static_cast<float>(column);
                // The colour (9, 9, 9, 9) matches none of the expected results, so a vertex the
                // effect skipped would show up.
                vh.AddVert({x, y, 0}, Color32(9, 9, 9, 9), {0, 0});
            }
        vh.AddTriangle(0, 1, 2);
        vh.AddTriangle(2, 3, 4);
        vh.AddTriangle(4, 5, 0);
    }
};

class GradationImageTest : public ::testing::Test {
protected:
    GradationImageTest() {
        engine::SceneObject* root = Rect("Canvas", nullptr);
        root->AddComponent<engine::Canvas>();
        object = Rect("Image", root);
        // The cast relies on Rect having replaced the object's transform with a RectTransform.
        auto* rt = static_cast<engine::RectTransform*>(object->transform());
        rt->sizeDelta = {100, 50};
    }
    static engine::SceneObject* Rect(const std::string& name, engine::SceneObject* parent) {
        engine::SceneObject* o = engine::SceneObject::Create(name, parent);
        o->ReplaceTransform(std::make_unique<engine::RectTransform>());
        return o;
    }
    GradationImage* AddEffect(Color32 start, Color32 end, GradationImage::Direction d) {
        auto* g = object->AddComponent<GradationImage>();
        g->startColor = start;
        g->endColor = end;
        g->direction = d;
        return g;
    }
    // Leaves the built mesh in vh, so call this before checking vh.colorsFinal().
    std::vector<Color32> Colours(engine::Graphic& graphic) {
        graphic.BuildMesh(vh);
        std::vector<Color32> out;
        for (const auto& v : vh.vertices()) out.push_back(v.color);
        return out;
    }

    testing_support::TestHost host;
    engine::SceneObject* object = nullptr;
    engine::VertexHelper vh;
};

constexpr Color32 kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255};
constexpr Color32 kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255};

// One direction with the colour expected at each corner of the image's quad.
struct DirectionCase {
    GradationImage::Direction direction;
    // The quad's bottom-left, top-left, top-right and bottom-right vertices.
    Color32 expected[4];
};

class GradationDirectionTest : public GradationImageTest,
                               public ::testing::WithParamInterface<DirectionCase> {};

// The image keeps its default white, which leaves the gradient's ends unchanged when multiplied
// in.
TEST_P(GradationDirectionTest, EndsOfTheQuadTakeTheEndsOfTheGradient) {
    auto* image = object->AddComponent<engine::Image>();
    AddEffect(kRed, kBlue, GetParam().direction);
    const auto colours = Colours(*image);
    ASSERT_EQ(colours.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(colours[i], GetParam().expected[i]) << "vertex " << i;
    EXPECT_TRUE(vh.colorsFinal()) << "the renderer must not multiply the image colour again";
}

using D = GradationImage::Direction;
// The directions differ in which pair of corners shares a colour. For BottomToTop the two bottom
// corners, vertices 0 and 3, take the start colour red and the two top ones, 1 and 2, take blue.
INSTANTIATE_TEST_SUITE_P(
    Directions, GradationDirectionTest,
    ::testing::Values(DirectionCase{D::LeftToRight, {kRed, kRed, kBlue, kBlue}},
                      DirectionCase{D::RightToLeft, {kBlue, kBlue, kRed, kRed}},
                      DirectionCase{D::BottomToTop, {kRed, kBlue, kBlue, kRed}},
                      DirectionCase{D::TopToBottom, {kBlue, kRed, kRed, kBlue}}));

TEST_F(GradationImageTest, TheImagesColourIsMultipliedIntoBothEndsOnce) {
    auto* image = object->AddComponent<engine::Image>();
    image->color = Color(0.5f, 1, 1, 0.5f);
    AddEffect(kWhite, Color32(255, 255, 255, 200), D::LeftToRight);
    const auto colours = Colours(*image);
    // 255 x 0.5 = 127.5, truncated to 127; 200 / 255 x 0.5 x 255 = 100.
    EXPECT_EQ(colours[0], Color32(127, 255, 255, 127));
    // Vertex 2 is on the right edge, so its alpha comes from the end colour's 200 and not from
    // 255.
    EXPECT_EQ(colours[2], Color32(127, 255, 255, 100));
}

TEST_F(GradationImageTest, OtherGraphicsTakeTheColoursAsTheyAreWithTheMiddleTruncated) {
    auto* strip = object->AddComponent<Strip>();
    // Half grey at half alpha would halve the results if it were multiplied in, as it is for an
    // Image; the white first vertex shows that it is not.
    strip->color = Color(0.5f, 0.5f, 0.5f, 0.5f);
    AddEffect(kWhite, kBlack, D::LeftToRight);
    const auto colours = Colours(*strip);
    ASSERT_EQ(colours.size(), 6u);
    EXPECT_EQ(colours[0], kWhite);
    // Vertex 2 stands at x = 50 of a mesh running from 0 to 100, so its weight is 0.5.
    EXPECT_EQ(colours[2], Color32(127, 127, 127, 255)) << "255 x 0.5 = 127.5, truncated";
    EXPECT_EQ(colours[5], kBlack);
}

// With equal lowest and highest x there is no range to divide by. The vertices are expected to
// take the start colour, the low end for LeftToRight.
TEST_F(GradationImageTest, AMeshFlatAlongTheAxisTakesTheLowEnd) {
    auto* strip = object->AddComponent<Strip>();
    strip->flat = true;
    AddEffect(kWhite, kBlack, D::LeftToRight);
    for (const Color32& c : Colours(*strip)) EXPECT_EQ(c, kWhite);
}

TEST_F(GradationImageTest, ADisabledEffectOrAnUnknownDirectionLeavesTheMeshAlone) {
    auto* image = object->AddComponent<engine::Image>();
    GradationImage* effect = AddEffect(kRed, kBlue, D::LeftToRight);
    effect->SetEnabled(false);
    for (const Color32& c : Colours(*image)) EXPECT_EQ(c, kWhite);
    EXPECT_FALSE(vh.colorsFinal()) << "the image's colour is multiplied when drawn, as always";

    effect->SetEnabled(true);
    // A value outside the four named directions, as a cast from a stored number could give.
    effect->direction = static_cast<D>(4);
    for (const Color32& c : Colours(*image)) EXPECT_EQ(c, kWhite);
    EXPECT_FALSE(vh.colorsFinal());

    effect->direction = D::LeftToRight;
    object->SetActive(false);
    // Called directly on the mesh of the previous build, whose flag is still false. It stays false
    // only if the effect returns without touching the mesh.
    effect->ModifyMesh(vh);
    EXPECT_FALSE(vh.colorsFinal()) << "nor on an inactive object";
}

}  // namespace

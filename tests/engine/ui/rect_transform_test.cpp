/*
 * Checks how a rect's world corners, offsets and size follow from its anchors, pivot, anchored
 * position and size delta. Nearly every test hangs a child from one 200 x 100 parent centred on
 * the origin, changes a property of either, and reads the geometry back at once, with no frame or
 * layout call between. As the parent starts unscaled and unrotated at the origin, its local space
 * equals world space, so expected corners can be worked out by hand from its edges at x = ±100 and
 * y = ±50.
 */
#include "engine/ui/rect_transform.h"

#include <gtest/gtest.h>

#include "tests/engine/ui/ui_test_support.h"

using namespace engine;
using ui_test::MakeRect;
using ui_test::RectSpec;

namespace {

// Compares x and y only, in the order bottom-left, top-left, top-right, bottom-right. The label
// tells which case of a table failed.
void ExpectCorners(const RectTransform& rt, const Vector2 (&want)[4], const std::string& label) {
    Vector3 c[4];
    rt.GetWorldCorners(c);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(c[i].x, want[i].x, 1e-3f) << label << " corner " << i;
        EXPECT_NEAR(c[i].y, want[i].y, 1e-3f) << label << " corner " << i;
    }
}

// The child's numbers are minimum anchor, maximum anchor, pivot, anchored position and size delta;
// the corners are world positions.
struct CornerCase {
    const char* name;
    RectSpec child;
    Vector2 corners[4];  // bottom-left, top-left, top-right, bottom-right
};

class RectTransformTest : public ui_test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // A 200 x 100 parent centred on the world origin: its rect runs from (-100, -50).
        parent = MakeRect("Parent", nullptr,
                          {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}});
    }
    RectTransform* parent = nullptr;
};

TEST_F(RectTransformTest, WorldCornersFollowAnchorsPivotAndSize) {
    // A stretched axis adds the size delta to the anchor span. In the last case the size is 200 -
    // 40 = 160 by 100 - 40 = 60, and the pivot (0, 1) lies at the parent's top-left (-100, 50)
    // plus (10, -10), which is (-90, 40). The rect therefore runs right to 70 and down to -20.
    const CornerCase cases[] = {
        {"centred",
         {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 20}},
         {{-25, -10}, {-25, 10}, {25, 10}, {25, -10}}},
        {"bottom-left pivot and anchor",
         {{0, 0}, {0, 0}, {0, 0}, {10, 5}, {30, 20}},
         {{-90, -45}, {-90, -25}, {-60, -25}, {-60, -45}}},
        {"stretched with margins",
         {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -10}},
         {{-90, -45}, {-90, 45}, {90, 45}, {90, -45}}},
        {"top-right corner",
         {{1, 1}, {1, 1}, {1, 1}, {-5, -5}, {40, 10}},
         {{55, 35}, {55, 45}, {95, 45}, {95, 35}}},
        {"bottom bar",
         {{0, 0}, {1, 0}, {0.5f, 0}, {0, 8}, {0, 16}},
         {{-100, -42}, {-100, -26}, {100, -26}, {100, -42}}},
        {"off-centre pivot in a stretched rect",
         {{0, 0}, {1, 1}, {0, 1}, {10, -10}, {-40, -40}},
         {{-90, -20}, {-90, 40}, {70, 40}, {70, -20}}},
    };
    for (const auto& c : cases) {
        RectTransform* child = MakeRect(c.name, parent->sceneObject(), c.child);
        ExpectCorners(*child, c.corners, c.name);
        const Vector3 lp = child->localPosition();
        Vector3 lc[4];
        child->GetLocalCorners(lc);
        // Local corners are measured from the child's pivot and localPosition places that pivot in
        // the parent, so their sum must give the world corner found above.
        EXPECT_NEAR(lc[0].x + lp.x, c.corners[0].x, 1e-3f)
            << c.name << ": local corners are the rect around the pivot";
    }
}

TEST_F(RectTransformTest, ChildFollowsItsParentsSizeWithoutAnyUpdateCall) {
    RectTransform* child =
        MakeRect("Badge", parent->sceneObject(), {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {10, 10}});
    parent->sizeDelta = {400, 300};
    // The parent's top-right corner is now (200, 150), and the child hangs from it by its own
    // top-right corner.
    ExpectCorners(*child, {{190, 140}, {190, 150}, {200, 150}, {200, 140}},
                  "after the parent grew");
    parent->anchoredPosition = {50, 0};
    ExpectCorners(*child, {{240, 140}, {240, 150}, {250, 150}, {250, 140}},
                  "after the parent moved");
}

TEST_F(RectTransformTest, SettingTheLocalPositionMovesTheAnchoredPosition) {
    RectTransform* child =
        MakeRect("Child", parent->sceneObject(), {{0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0}, {10, 10}});
    // Local position counts from the parent's pivot, at its centre, while the anchored position
    // counts from the anchor at (-100, -50). Local (0, 0) is therefore (100, 50) from the anchor,
    // and world (20, 30) below becomes (120, 80).
    child->SetLocalPosition({0, 0, 3});
    EXPECT_EQ(child->anchoredPosition, Vector2(100, 50))
        << "the anchor sits at the parent's bottom-left corner";
    EXPECT_FLOAT_EQ(child->anchoredPosition3D().z, 3);
    child->SetPosition({20, 30, 3});
    EXPECT_NEAR(child->anchoredPosition.x, 120, 1e-4f);
    EXPECT_NEAR(child->anchoredPosition.y, 80, 1e-4f);
}

TEST_F(RectTransformTest, OffsetsSetTheEdgesAgainstTheAnchors) {
    RectTransform* child =
        MakeRect("Panel", parent->sceneObject(), {{0, 0}, {1, 1}, {0.25f, 0.75f}, {0, 0}, {0, 0}});
    // The off-centre pivot matters: moving one edge changes both the size delta and the anchored
    // position, and the second call must leave the edge set by the first in place. The edges end
    // at -100 + 10 = -90, -50 + 20 = -30, 100 - 30 = 70 and 50 - 40 = 10.
    child->SetOffsetMin({10, 20});
    child->SetOffsetMax({-30, -40});
    EXPECT_EQ(child->offsetMin(), Vector2(10, 20));
    EXPECT_EQ(child->offsetMax(), Vector2(-30, -40));
    ExpectCorners(*child, {{-90, -30}, {-90, 10}, {70, 10}, {70, -30}}, "inset panel");
    EXPECT_EQ(child->rect().size(), Vector2(160, 40));
}

TEST_F(RectTransformTest, SizeWithCurrentAnchorsAbsorbsTheAnchorSpan) {
    RectTransform* child =
        MakeRect("Bar", parent->sceneObject(), {{0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    child->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 150);
    child->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 30);
    // The anchors span half the width, 100, and the full height, 100, so the deltas are 150 - 100
    // = 50 and 30 - 100 = -70.
    EXPECT_EQ(child->sizeDelta, Vector2(50, -70));
    EXPECT_EQ(child->rect().size(), Vector2(150, 30));
}

TEST_F(RectTransformTest, ScaleAndRotationOfTheParentApplyToWorldCorners) {
    parent->SetLocalScale({2, 2, 1});
    parent->SetLocalEulerAngles({0, 0, 90});
    RectTransform* child = MakeRect("Dot", parent->sceneObject(),
                                    {{1, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {2, 2}});
    // The child's centre is at (100, 0) in the parent; doubled and turned a quarter: (0, 200).
    Vector3 c[4];
    child->GetWorldCorners(c);
    // The midpoint of opposite corners is the centre however the rotation has turned the corners.
    const Vector3 centre = (c[0] + c[2]) * 0.5f;
    EXPECT_NEAR(centre.x, 0, 1e-3f);
    EXPECT_NEAR(centre.y, 200, 1e-3f);
}

TEST_F(RectTransformTest, ReparentingKeepsTheLayoutRelativeToTheNewParent) {
    RectTransform* other =
        MakeRect("Other", nullptr, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1000, 0}, {40, 40}});
    RectTransform* child =
        MakeRect("Child", parent->sceneObject(), {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {10, 10}});
    // With false the world position is not kept; the anchored layout is applied to the new parent
    // instead. That one spans 1000 to 1040 by 0 to 40, so the child moves to its top-right corner
    // (1040, 40).
    child->sceneObject()->SetParent(other->sceneObject(), false);
    ExpectCorners(*child, {{1030, 30}, {1030, 40}, {1040, 40}, {1040, 30}}, "under the new parent");
}

}  // namespace

/*
 * Exercises a component that multiplies the colours of the graphics below it while a frame is
 * drawn and puts them back afterwards. The fixture nests two such multipliers and samples the
 * colours in a hook of the render phase, while a separate behaviour samples one of them during
 * updates. After each step the tests compare what was drawn with the product expected, and the
 * graphics themselves with their original colours. Each test runs with the two multipliers added
 * in either order, since the result must not depend on it.
 */
#include "app/ui/children_mul_color_ui.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/behaviour.h"
#include "engine/core/world.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/text.h"
#include "tests/support/test_host.h"

namespace {

using engine::Color;

// Reads a graphic's colour in its own update, as game code would.
class ColourReader : public engine::Behaviour {
public:
    // Must be set before the first update, which reads through it without a check.
    engine::Graphic* target = nullptr;
    Color seen;

protected:
    void Update() override { seen = target->color; }
};

// Drawn colours are products of floats, so they get a small tolerance. Restored colours are
// compared exactly elsewhere, because they must be the very values that were set.
void ExpectColour(const Color& actual, const Color& expected) {
    EXPECT_NEAR(actual.r, expected.r, 1e-6f);
    EXPECT_NEAR(actual.g, expected.g, 1e-6f);
    EXPECT_NEAR(actual.b, expected.b, 1e-6f);
    EXPECT_NEAR(actual.a, expected.a, 1e-6f);
}

// outer (mul) -> child (image, text) -> inner (mul, raw image) -> grandchild (image)
class MulColourTest : public ::testing::TestWithParam<bool> {
protected:
    void Build(bool innerWakesFirst) {
        host = std::make_unique<testing_support::TestHost>();
        outerObject = host->MakeObject("Outer");
        // Everything below stays asleep until the last line of Build, so both multipliers wake
        // with the whole tree and its colours in place.
        outerObject->SetActive(false);
        child = host->MakeObject("Child", outerObject);
        childImage = child->AddComponent<engine::Image>();
        childImage->color = {1, 0.5f, 0.25f, 1};
        childText = child->AddComponent<engine::Text>();
        childText->color = {0.2f, 0.4f, 0.6f, 0.8f};
        innerObject = host->MakeObject("Inner", child);
        innerRaw = innerObject->AddComponent<engine::RawImage>();  // on the inner object itself:
                                                                   // untouched by inner
        grandchild = host->MakeObject("Grandchild", innerObject);
        grandImage = grandchild->AddComponent<engine::Image>();
        grandImage->color = {1, 1, 1, 1};
        if (innerWakesFirst) {
            inner = innerObject->AddComponent<ChildrenMulColorUI>();
            outer = outerObject->AddComponent<ChildrenMulColorUI>();
        } else {
            outer = outerObject->AddComponent<ChildrenMulColorUI>();
            inner = innerObject->AddComponent<ChildrenMulColorUI>();
        }
        // Both multipliers halve only alpha, so the drawn alpha shows how many of them applied:
        // 0.5 for one, 0.25 for both.
        outer->color = {1, 1, 1, 0.5f};
        inner->color = {1, 1, 1, 0.5f};
        reader = host->MakeObject("Reader")->AddComponent<ColourReader>();
        reader->target = grandImage;
        // By the time Step returns the colours are restored, so the multiplied values have to be
        // copied here, during rendering.
        host->world().AddHook(engine::World::Phase::Render, [this] {
            drawnChild = childImage->color;
            drawnText = childText->color;
            drawnRaw = innerRaw->color;
            drawnGrand = grandImage->color;
        });
        outerObject->SetActive(true);
    }

    std::unique_ptr<testing_support::TestHost> host;
    engine::SceneObject *outerObject = nullptr, *child = nullptr, *innerObject = nullptr,
                        *grandchild = nullptr;
    engine::Image *childImage = nullptr, *grandImage = nullptr;
    engine::Text* childText = nullptr;
    engine::RawImage* innerRaw = nullptr;
    ChildrenMulColorUI *outer = nullptr, *inner = nullptr;
    ColourReader* reader = nullptr;
    Color drawnChild, drawnText, drawnRaw, drawnGrand;
};

TEST_P(MulColourTest, NestedMultipliersComposeForDrawingAndAreUndoneAfterTheFrame) {
    Build(GetParam());
    // Repeating the frame shows that nothing builds up. If the restore were skipped, the child's
    // alpha would be 0.5 in the first frame and 0.25 in the second.
    for (int frame = 0; frame < 3; ++frame) {
        host->Step();
        ExpectColour(drawnChild, {1, 0.5f, 0.25f, 0.5f});
        // Only the outer multiplier is above the text: 0.8 x 0.5 = 0.4. The grandchild is under
        // both: 1 x 0.5 x 0.5 = 0.25.
        ExpectColour(drawnText, {0.2f, 0.4f, 0.6f, 0.4f});
        ExpectColour(drawnRaw, {1, 1, 1, 0.5f});
        ExpectColour(drawnGrand, {1, 1, 1, 0.25f});

        // After the frame every colour and the inner multiplier are as they were.
        EXPECT_EQ(childImage->color, Color(1, 0.5f, 0.25f, 1));
        EXPECT_EQ(childText->color, Color(0.2f, 0.4f, 0.6f, 0.8f));
        EXPECT_EQ(innerRaw->color, Color::white());
        EXPECT_EQ(grandImage->color, Color::white());
        EXPECT_EQ(inner->targetColor(), Color::white());
        EXPECT_FALSE(outer->updating());
        EXPECT_FALSE(inner->updating());
        // Updates see the real colour.
        EXPECT_EQ(reader->seen, Color::white());
    }
}

INSTANTIATE_TEST_SUITE_P(WakeOrder, MulColourTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "InnerFirst" : "OuterFirst"; });

TEST_P(MulColourTest, ADisabledInnerMultiplierPassesTheOuterColourThrough) {
    Build(GetParam());
    // Switched off before the first frame, so only the outer factor is left: 1 x 0.5 = 0.5.
    inner->SetEnabled(false);
    host->Step();
    ExpectColour(drawnGrand, {1, 1, 1, 0.5f});
    EXPECT_EQ(grandImage->color, Color::white());
}

// The restore has to give back the colour the graphic had at the start of that frame, not one
// remembered from an earlier frame.
TEST_P(MulColourTest, ColourChangesMadeByCodeSurviveTheRestore) {
    Build(GetParam());
    host->Step();
    grandImage->color = {0, 1, 0, 1};  // between frames, as the popup's fade does
    host->Step();
    ExpectColour(drawnGrand, {0, 1, 0, 0.25f});
    EXPECT_EQ(grandImage->color, Color(0, 1, 0, 1));
}

TEST_P(MulColourTest, DeactivatedBeforeTheEndOfTheFrameRestoresAndRecovers) {
    Build(GetParam());
    // The hook below holds a reference to this local, so it must stay alive for each Step.
    bool hide = true;
    host->world().AddHook(engine::World::Phase::Render, [&] {
        // Deactivates the multipliers in the middle of the frame, before the usual restore. The
        // colours must still be back when Step returns.
        if (hide) outerObject->SetActive(false);
    });
    host->Step();
    hide = false;
    EXPECT_EQ(childImage->color, Color(1, 0.5f, 0.25f, 1));
    EXPECT_EQ(grandImage->color, Color::white());
    outerObject->SetActive(true);
    host->Step();
    // An alpha of 0.25 shows that after reactivation both multipliers work again and that each
    // applies just once.
    ExpectColour(drawnGrand, {1, 1, 1, 0.25f});
    EXPECT_EQ(grandImage->color, Color::white());
}

}  // namespace

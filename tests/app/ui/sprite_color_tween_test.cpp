/*
 * Checks a component that blinks a sprite's colour between a start and an end colour. Two static
 * functions are tested by table first: Phase turns elapsed time into a position from 0 to 1, and
 * Curve eases that position. The fixture then runs the whole component on a SpriteRenderer and
 * steps the host by frames of 1/60 s. Those tests read the sprite's colour, which depends on both
 * functions together.
 */
#include "app/ui/sprite_color_tween.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/render/sprite_renderer.h"
#include "tests/support/test_host.h"

namespace {

using Type = SpriteColorTween::BlinkType;
using Curve = SpriteColorTween::BlinkCurve;

// A wave form, an elapsed time and the phase expected from it.
struct PhaseCase {
    Type type;
    float time;
    float phase;
};

class BlinkPhase : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(BlinkPhase, FollowsTheWaveForm) {
    const PhaseCase& c = GetParam();
    EXPECT_NEAR(SpriteColorTween::Phase(c.type, c.time), c.phase, 1e-5f);
}

// Repeat keeps the fraction, so 1.75 gives 0.75. Clamp stops at 1. PingPong has a period of 2 and
// falls in its second half, so 1.5 gives 2 - 1.5 = 0.5 and 2.25 is back on the rise at 0.25.
INSTANTIATE_TEST_SUITE_P(
    Table, BlinkPhase,
    ::testing::Values(PhaseCase{Type::Repeat, 0.25f, 0.25f}, PhaseCase{Type::Repeat, 1.75f, 0.75f},
                      PhaseCase{Type::Clamp, 0.5f, 0.5f}, PhaseCase{Type::Clamp, 3.0f, 1.0f},
                      PhaseCase{Type::PingPong, 0.5f, 0.5f}, PhaseCase{Type::PingPong, 1.0f, 1.0f},
                      PhaseCase{Type::PingPong, 1.5f, 0.5f}, PhaseCase{Type::PingPong, 2.0f, 0.0f},
                      PhaseCase{Type::PingPong, 2.25f, 0.25f}));

// An easing curve, the phase put in and the eased value expected out.
struct CurveCase {
    Curve curve;
    float phase;
    float value;
};

class BlinkCurveValue : public ::testing::TestWithParam<CurveCase> {};

TEST_P(BlinkCurveValue, EasesThePhase) {
    const CurveCase& c = GetParam();
    EXPECT_NEAR(SpriteColorTween::Curve(c.curve, c.phase), c.value, 1e-5f);
}

// The eased curves use a quarter turn: Sin at 1/3 is sin(30 degrees) = 0.5, and OneMinusCos at 2/3
// is 1 - cos(60 degrees) = 0.5. The forms ending in 2 apply the easing twice, and still map 1 to
// 1.
INSTANTIATE_TEST_SUITE_P(Table, BlinkCurveValue,
                         ::testing::Values(CurveCase{Curve::Uniform, 0.3f, 0.3f},
                                           CurveCase{Curve::Sin, 1.0f / 3, 0.5f},
                                           CurveCase{Curve::OneMinusCos, 2.0f / 3, 0.5f},
                                           CurveCase{Curve::Sin2, 1.0f, 1.0f},
                                           CurveCase{Curve::Sin2, 0.0f, 0.0f},
                                           CurveCase{Curve::OneMinusCos2, 1.0f, 1.0f},
                                           // sin(pi/2 * sin(pi/6)) = sin(pi/4)
                                           CurveCase{Curve::Sin2, 1.0f / 3, 0.70710678f}));

class SpriteTweenTest : public ::testing::Test {
protected:
    SpriteColorTween* Make(Type type, Curve curve) {
        engine::SceneObject* object = host.MakeObject("Blinker");
        // Inactive while the type and curve are set, so the component first wakes with the values
        // under test.
        object->SetActive(false);
        sprite = object->AddComponent<engine::SpriteRenderer>();
        auto* tween = object->AddComponent<SpriteColorTween>();
        tween->blinkType = type;
        tween->blinkCurve = curve;
        object->SetActive(true);
        return tween;
    }
    testing_support::TestHost host;
    engine::SpriteRenderer* sprite = nullptr;
};

TEST_F(SpriteTweenTest, DefaultsFadeOutInOneSecondAndBackInTheNext) {
    Make(Type::PingPong, Curve::Uniform);
    EXPECT_EQ(sprite->color, engine::Color::white());  // untouched until the first frame
    host.Step(31);  // the colour of frame n is taken at (n - 1) / 60 s
    EXPECT_NEAR(sprite->color.a, 0.5f, 1e-4f);
    // Frame 61 is taken at exactly 1 s, the turning point where alpha reaches 0; the 60 frames
    // after it end at 2 s, back at full alpha.
    host.Step(30);
    EXPECT_NEAR(sprite->color.a, 0.0f, 1e-4f);
    host.Step(60);
    EXPECT_NEAR(sprite->color.a, 1.0f, 1e-4f);
    EXPECT_EQ(sprite->color.r, 1.0f);
}

TEST_F(SpriteTweenTest, ClampWithSin2EndsAtTheEndColourAndStays) {
    auto* tween = Make(Type::Clamp, Curve::Sin2);
    // Set after the object is active but before its first frame, so the colour must be read when a
    // frame is drawn up and not on waking.
    tween->endColor = {0, 0, 1, 0.5f};
    host.Step(61);
    EXPECT_NEAR(sprite->color.a, 0.5f, 1e-5f);
    EXPECT_NEAR(sprite->color.r, 0.0f, 1e-5f);
    // Two more seconds would have brought a repeating or ping-pong blink away from its end.
    host.Step(120);
    EXPECT_NEAR(sprite->color.a, 0.5f, 1e-5f);
}

TEST_F(SpriteTweenTest, ResetShowsTheStartColourAndStartsOver) {
    auto* tween = Make(Type::PingPong, Curve::Uniform);
    host.Step(45);
    tween->Reset();
    EXPECT_EQ(sprite->color, engine::Color::white());
    // Alpha 0.5 needs the clock to have started again. Had it run on from frame 45, this would be
    // frame 76 at 1.25 s, with alpha 0.25.
    host.Step(31);
    EXPECT_NEAR(sprite->color.a, 0.5f, 1e-4f);
}

}  // namespace

/*
 * Checks a component that fades an Image's colour from fromColor to toColor: its end state,
 * ping-pong and repeat loops, random delay, raycast switching, reverse start and restart. The
 * fixture's Make builds a tween on an inactive object, lets the test set its fields, then
 * activates it, so waking sees the finished setup. Tests then advance the shared host by frames of
 * 1/60 s and read the colour from the fixture's image and the playing state from the tween.
 */
#include "app/ui/color_from_go_to_ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/random.h"
#include "engine/ui/image.h"
#include "tests/support/test_host.h"

namespace {

using engine::Color;
using Mode = ColorFromGoToUI::LoopMode;

// The largest difference over the four channels, so one upper bound on the result holds for red,
// green, blue and alpha together.
float MaxChannelDistance(const Color& a, const Color& b) {
    return std::max(
        {std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b), std::fabs(a.a - b.a)});
}

class ColorTweenTest : public ::testing::Test {
protected:
    // Fields are set before the object wakes, as a data file sets them.
    ColorFromGoToUI* Make(const std::function<void(ColorFromGoToUI&)>& configure,
                          bool withImage = true) {
        engine::SceneObject* object = host.MakeObject("Tweened");
        // Adding components to an inactive object puts off their waking until SetActive(true)
        // below, after configure has run. Otherwise playOnAwake and the colours would be read
        // before the test had set them.
        object->SetActive(false);
        if (withImage) image = object->AddComponent<engine::Image>();
        auto* tween = object->AddComponent<ColorFromGoToUI>();
        tween->fromColor = {0, 0, 0, 0};
        tween->toColor = {1, 0.5f, 0.25f, 1};
        tween->playOnAwake = true;
        // Runs after the defaults above, so a test can override them, as IdleUntilPlayed does with
        // playOnAwake.
        configure(*tween);
        object->SetActive(true);
        return tween;
    }

    testing_support::TestHost host;
    // Belongs to the latest Make call that added an image; a second call in the same test replaces
    // it.
    engine::Image* image = nullptr;
};

TEST_F(ColorTweenTest, NonePassReachesTheEndColourAndStops) {
    auto* tween = Make([](ColorFromGoToUI& t) { t.tweenTime = 2; });
    EXPECT_EQ(image->color, Color(0, 0, 0, 0));
    host.Step(60);  // halfway: the default curve is above 1 there, so the colour holds at the end
    EXPECT_LT(MaxChannelDistance(image->color, tween->toColor), 1e-6f);
    EXPECT_TRUE(tween->IsPlay);
    // 130 frames in all, about 2.17 s, which is past the end of the 2 s pass.
    host.Step(70);
    EXPECT_FALSE(tween->IsPlay);
    EXPECT_TRUE(tween->IsFinish);
    EXPECT_LT(MaxChannelDistance(image->color, tween->toColor), 1e-5f);
    // The ending frame shows the final colour (time set to the pass's end) and counts its own
    // frame.
    EXPECT_FLOAT_EQ(tween->CurrentTime, 2.0f + 1.0f / 60);
    host.Step(10);  // finished: nothing changes
    EXPECT_FLOAT_EQ(tween->CurrentTime, 2.0f + 1.0f / 60);
}

TEST_F(ColorTweenTest, PingPongFlipsAtEachEndAndRunsBackWithoutAJump) {
    auto* tween = Make([](ColorFromGoToUI& t) {
        t.tweenTime = 0.5f;
        t.afterglow = 0;  // a straight ramp, so a jump would show as a large step
        t.loopMode = Mode::PingPong;
    });
    Color previous = image->color;
    int flips = 0;
    bool reverse = tween->reverse;
    float largestStep = 0;
    // 100 frames are about 1.67 s, enough for ends near 0.5, 1.0 and 1.5 s, hence the three flips
    // expected below.
    for (int frame = 0; frame < 100; ++frame) {
        host.Step();
        largestStep = std::max(largestStep, MaxChannelDistance(image->color, previous));
        previous = image->color;
        if (tween->reverse != reverse) {
            ++flips;
            reverse = tween->reverse;
        }
    }
    EXPECT_GE(flips, 3);
    // One frame moves a ramp of 0.5 s by 1/30 of its range (the alpha channel runs 0..1).
    EXPECT_LE(largestStep, 1.0f / 30 + 1e-4f);
    EXPECT_FALSE(tween->IsFinish);
}

TEST_F(ColorTweenTest, RepeatStartsEachPassAgainFromTheStartColour) {
    auto* tween = Make([](ColorFromGoToUI& t) {
        t.tweenTime = 0.5f;
        t.afterglow = 0;
        t.loopMode = Mode::Repeat;
    });
    host.Step(31);  // one pass and the first frame of the next
    EXPECT_FALSE(tween->reverse);
    // Alpha climbs 1/30 a frame on this ramp, so a value under 0.1 means the new pass is less than
    // three frames old. Without the restart alpha would still be near 1.
    EXPECT_LT(image->color.a, 0.1f);
    EXPECT_TRUE(tween->IsPlay);
}

TEST_F(ColorTweenTest, RandomExtraDelayIsZeroWithoutARangeAndWithinItOtherwise) {
    auto* fixed = Make([](ColorFromGoToUI& t) { t.delayRange = 0; });
    EXPECT_EQ(fixed->delayPlus(), 0.0f);
    fixed->Restart();
    EXPECT_EQ(fixed->delayPlus(), 0.0f);

    // A fixed seed makes the draws the same on every run, so the inequality of the first two
    // cannot fail by chance.
    engine::Random::InitState(7);
    auto* ranged = Make([](ColorFromGoToUI& t) {
        t.delayTime = 0.5f;
        t.delayRange = 1;
        t.tweenTime = 0.25f;
    });
    std::vector<float> draws;
    for (int i = 0; i < 8; ++i) {
        ranged->Restart();
        EXPECT_GE(ranged->delayPlus(), 0.0f);
        EXPECT_LE(ranged->delayPlus(), 1.0f);
        draws.push_back(ranged->delayPlus());
    }
    // Two restarts giving different delays show that Restart draws a new one and does not keep the
    // value from waking.
    EXPECT_NE(draws[0], draws[1]);

    // The start colour holds through delayTime + delayPlus, then the pass begins.
    const float wait = ranged->delayTime + ranged->delayPlus();
    // Rounded down so that the steps end inside the wait: a wait of 0.76 s is 45.6 frames and
    // gives 45. The last Restart of the loop has already put the tween back at the start of its
    // delay.
    const int waitFrames = static_cast<int>(std::floor(wait * 60));
    host.Step(waitFrames);
    EXPECT_EQ(image->color, Color(0, 0, 0, 0));
    // Half a second covers the rounded-off part of a frame and the whole 0.25 s pass.
    host.Step(30);
    EXPECT_GT(image->color.a, 0.0f);
}

TEST_F(ColorTweenTest, SetRaycastKeepsTouchesOffUntilTheCurveRises) {
    auto* tween = Make([](ColorFromGoToUI& t) {
        t.setRaycast = true;
        t.delayTime = 0.1f;
    });
    // Switched on by hand first, so the false read after one frame must come from the tween.
    image->raycastTarget = true;
    host.Step();
    EXPECT_FALSE(image->raycastTarget);  // c = 0 during the delay
    // Six frames so far, which is the full 0.1 s delay; the three after it take the curve above 0.
    host.Step(5);
    EXPECT_FALSE(image->raycastTarget);
    host.Step(3);
    EXPECT_TRUE(image->raycastTarget);
    EXPECT_TRUE(tween->IsPlay);
}

TEST_F(ColorTweenTest, ReverseStartsFromTheEndColour) {
    auto* tween = Make([](ColorFromGoToUI& t) {
        t.reverse = true;
        t.afterglow = 0;
        t.tweenTime = 0.5f;
    });
    // Read before any frame is stepped, so the end colour has to be applied on waking.
    EXPECT_EQ(image->color, tween->toColor);
    host.Step(40);
    EXPECT_LT(MaxChannelDistance(image->color, tween->fromColor), 1e-6f);
}

TEST_F(ColorTweenTest, ResetButtonRestartsAFinishedTween) {
    auto* tween = Make([](ColorFromGoToUI& t) { t.tweenTime = 0.1f; });
    host.Step(10);
    ASSERT_TRUE(tween->IsFinish);
    // A flag that the next frame acts on and clears, unlike a direct call to Restart.
    tween->resetButton = true;
    host.Step();
    EXPECT_FALSE(tween->resetButton);
    EXPECT_FALSE(tween->IsFinish);
    EXPECT_TRUE(tween->IsPlay);
    EXPECT_EQ(image->color, Color(0, 0, 0, 0));
}

TEST_F(ColorTweenTest, WithoutAGraphicItNeverPlays) {
    // playOnAwake is still true here, so the missing image is what keeps IsPlay false.
    auto* tween = Make([](ColorFromGoToUI&) {}, false);
    EXPECT_FALSE(tween->IsPlay);
    host.Step(5);
    EXPECT_FLOAT_EQ(tween->CurrentTime, 0.0f);
}

TEST_F(ColorTweenTest, IdleUntilPlayed) {
    auto* tween = Make([](ColorFromGoToUI& t) { t.playOnAwake = false; });
    host.Step(10);
    EXPECT_FALSE(tween->IsPlay);
    // The start colour is shown even though nothing plays.
    EXPECT_EQ(image->color, Color(0, 0, 0, 0));
    tween->Restart();
    host.Step(20);
    EXPECT_GT(image->color.a, 0.0f);
}

}  // namespace

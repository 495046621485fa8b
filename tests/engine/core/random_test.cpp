/*
 * Checks the engine's random draws: seeding repeats a sequence, integer ranges leave out their
 * upper end, and float ranges stay within both ends. The generator is one state behind static
 * calls, so a test that judges a run of draws seeds it first with InitState, which makes the
 * outcome the same on each run.
 */
#include "engine/core/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <vector>

namespace engine {
namespace {

TEST(Random, SameSeedRepeatsTheSameDraws) {
    const auto draw = [] {
        std::vector<float> out;
        for (int i = 0; i < 20; ++i) {
            out.push_back(Random::value());
            out.push_back(Random::Range(-5.0f, 5.0f));
            out.push_back(static_cast<float>(Random::Range(0, 1000)));
        }
        return out;
    };
    Random::InitState(1234);
    const auto first = draw();
    Random::InitState(1234);
    EXPECT_EQ(draw(), first);
    Random::InitState(4321);
    EXPECT_NE(draw(), first);
}

TEST(Random, IntRangeExcludesMaxAndReachesEveryOtherValue) {
    Random::InitState(7);
    std::set<int> seen;
    // With five possible values, the chance that 2000 draws miss one of them is negligible.
    for (int i = 0; i < 2000; ++i) {
        const int v = Random::Range(1, 6);
        ASSERT_GE(v, 1);
        ASSERT_LT(v, 6);
        seen.insert(v);
    }
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4, 5}));
    for (int i = 0; i < 100; ++i) ASSERT_EQ(Random::Range(-3, -2), -3);
}

TEST(Random, IntRangeGivesMinWhenEmpty) {
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(5, 2), 5);
}

TEST(Random, IntRangeCoversTheWholeIntSpan) {
    Random::InitState(3);
    bool negative = false, positive = false;
    for (int i = 0; i < 200; ++i) {
        // The width from min to max is 4294967295, more than an int can hold, so a subtraction
        // done in int would overflow.
        const int v =
            Random::Range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        ASSERT_LT(v, std::numeric_limits<int>::max());
        (v < 0 ? negative : positive) = true;
    }
    EXPECT_TRUE(negative && positive);
}

TEST(Random, FloatRangeStaysInsideBothEnds) {
    Random::InitState(11);
    // Each starts at the opposite end, so the first draw sets both.
    float lo = 1, hi = 0;
    for (int i = 0; i < 20000; ++i) {
        const float v = Random::Range(0.1f, 0.3f);
        ASSERT_GE(v, 0.1f);
        ASSERT_LE(v, 0.3f);
        const float u = Random::value();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
        lo = std::min(lo, u);
        hi = std::max(hi, u);
    }
    // Spread over the whole interval, not bunched at one end.
    EXPECT_LT(lo, 0.01f);
    EXPECT_GT(hi, 0.99f);
    EXPECT_EQ(Random::Range(2.0f, 2.0f), 2.0f);
    // Ends in reverse order still bound the result: 3 and 1 give a value from 1 to 3.
    const float swapped = Random::Range(3.0f, 1.0f);
    EXPECT_GE(swapped, 1.0f);
    EXPECT_LE(swapped, 3.0f);
}

}  // namespace
}  // namespace engine

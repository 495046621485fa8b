#include "app/ui/interpolation_curve.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Vorlent::InterpolationCurve;

// One row of the table. The name becomes part of the test's name, so it must be unique and use
// letters, digits and underscores. The call is wrapped in a function so that it runs inside the
// test and not while the table is built.
struct FloatCase {
    std::string name;
    std::function<float()> eval;
    float expected;
};

class CurveValues : public ::testing::TestWithParam<FloatCase> {};

// The name is printed on failure, since the numbers alone do not tell which formula was called.
TEST_P(CurveValues, MatchTheCurveDefinition) {
    const FloatCase& c = GetParam();
    EXPECT_NEAR(c.eval(), c.expected, 1e-5f) << c.name;
}

// Points chosen so that no two coincide, which would hide a weight applied to the wrong one.
constexpr float p0 = 2, p1 = -3, p2 = 7, p3 = 11;

// The four-value Hermite form takes start point, start tangent, end point, end tangent. The
// two-point forms behave as the full ones with both ends doubled or with flat tangents: the
// two-point B-spline starts at (5 * 2 + 11) / 6 = 3.5, the result for control points p0, p0, p3,
// p3. A B-spline does not pass through its control points: with four of them it starts at (2 - 12
// + 7) / 6 = -0.5, not at p0 = 2.
INSTANTIATE_TEST_SUITE_P(
    Table, CurveValues,
    ::testing::Values(
        FloatCase{"HermiteStart",
                  [] { return InterpolationCurve::GetHermite(p0, 5.0f, p1, -4.0f, 0.0f); }, p0},
        FloatCase{"HermiteEnd",
                  [] { return InterpolationCurve::GetHermite(p0, 5.0f, p1, -4.0f, 1.0f); }, p1},
        // Tangents enter at the midpoint: H10 = 1/8, H11 = -1/8.
        FloatCase{"HermiteTangentsAtHalf",
                  [] { return InterpolationCurve::GetHermite(0.0f, 8.0f, 0.0f, 16.0f, 0.5f); },
                  1 - 2},
        FloatCase{"TwoPointHermiteMidpoint",
                  [] { return InterpolationCurve::GetHermite(p0, p1, 0.5f); }, (p0 + p1) / 2},
        // Extrapolated: H00 = 1 and H01 = 0 at t = 1.5, so the curve is back at p0.
        FloatCase{"TwoPointHermiteAt1_5",
                  [] { return InterpolationCurve::GetHermite(0.0f, 1.0f, 1.5f); }, 0},
        FloatCase{"BezierStart", [] { return InterpolationCurve::GetBezier(p0, p1, p2, p3, 0.0f); },
                  p0},
        FloatCase{"BezierEnd", [] { return InterpolationCurve::GetBezier(p0, p1, p2, p3, 1.0f); },
                  p3},
        FloatCase{"BezierHalf", [] { return InterpolationCurve::GetBezier(p0, p1, p2, p3, 0.5f); },
                  (p0 + 3 * p1 + 3 * p2 + p3) / 8},
        FloatCase{"TwoPointBezierHalf", [] { return InterpolationCurve::GetBezier(p0, p3, 0.5f); },
                  (p0 + p3) / 2},
        FloatCase{"TwoPointBezierQuarter",
                  [] { return InterpolationCurve::GetBezier(0.0f, 1.0f, 0.25f); },
                  // B2 + B3 at 0.25: 3 * 0.0625 * 0.75 + 0.015625
                  0.15625f},
        FloatCase{"BSplineStart",
                  [] { return InterpolationCurve::GetBSpline(p0, p1, p2, p3, 0.0f); },
                  (p0 + 4 * p1 + p2) / 6},
        FloatCase{"BSplineEnd", [] { return InterpolationCurve::GetBSpline(p0, p1, p2, p3, 1.0f); },
                  (p1 + 4 * p2 + p3) / 6},
        FloatCase{"TwoPointBSplineStart",
                  [] { return InterpolationCurve::GetBSpline(p0, p3, 0.0f); }, (5 * p0 + p3) / 6}),
    [](const auto& info) { return info.param.name; });

// The Bezier weights to the last bit: t² and u² are formed once, so B1 = 3t·(u²) and
// B2 = 3·(t²)·u. Forming them as ((3t)·u)·u or ((3t)·t)·u is one unit in the last place off
// for many t; the table holds such t. A curve through (0, 1, 0, 0) is B1 alone, and one
// through (0, 0, 1, 0) is B2 alone: every other term adds an exact zero.
TEST(InterpolationCurve, BezierWeightsAreExactToTheBit) {
    struct Case {
        float t, b1, b2;
    };
    const Case cases[] = {
        {0.1f, 0x1.f1a9fap-3f, 0x1.ba5e36p-6f},  {0.29f, 0x1.c117b6p-2f, 0x1.6edd46p-3f},
        {0.45f, 0x1.a22d0ep-2f, 0x1.5624dcp-2f}, {0.55f, 0x1.5624dcp-2f, 0x1.a22d0ep-2f},
        {0.6f, 0x1.26e978p-2f, 0x1.ba5e34p-2f},  {0.61f, 0x1.1d05fp-2f, 0x1.bdce3cp-2f},
        {0.7f, 0x1.83126ep-3f, 0x1.c3958p-2f},   {0.71f, 0x1.6edd4cp-3f, 0x1.c117b6p-2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(InterpolationCurve::GetBezier(0.0f, 1.0f, 0.0f, 0.0f, c.t), c.b1);
        EXPECT_EQ(InterpolationCurve::GetBezier(0.0f, 0.0f, 1.0f, 0.0f, c.t), c.b2);
    }
}

TEST(InterpolationCurve, PointFormsWeighEachAxisLikeTheFloatForms) {
    // No two points share a coordinate on the same axis, so swapped arguments or mixed-up axes
    // would change the result.
    const engine::Vector2 a{1, -4}, b{-2, 6}, c{9, 3}, d{0, 5};
    // Includes values below 0 and above 1, so both forms must also agree when extrapolating.
    for (float t : {-0.5f, 0.0f, 0.3f, 0.5f, 1.0f, 1.7f}) {
        const engine::Vector2 bez = InterpolationCurve::GetBezier(a, b, c, d, t);
        EXPECT_FLOAT_EQ(bez.x, InterpolationCurve::GetBezier(a.x, b.x, c.x, d.x, t));
        EXPECT_FLOAT_EQ(bez.y, InterpolationCurve::GetBezier(a.y, b.y, c.y, d.y, t));
        // Here b and d are tangents and not points, following the argument order of the float
        // form.
        const engine::Vector2 her = InterpolationCurve::GetHermite(a, b, c, d, t);
        EXPECT_FLOAT_EQ(her.y, InterpolationCurve::GetHermite(a.y, b.y, c.y, d.y, t));
        const engine::Vector2 spl = InterpolationCurve::GetBSpline(a, d, t);
        EXPECT_FLOAT_EQ(spl.x, InterpolationCurve::GetBSpline(a.x, d.x, t));
        const engine::Vector2 her2 = InterpolationCurve::GetHermite(a, d, t);
        EXPECT_FLOAT_EQ(her2.y, InterpolationCurve::GetHermite(a.y, d.y, t));
    }
}

// With the last control point at 1 and the others at 0 the cubic reduces to t * t * t, so t = 2
// gives 8 and t = -1 gives -1. A clamped parameter would give 1 and 0.
TEST(InterpolationCurve, ParameterIsNotClamped) {
    // Beyond 1 the Bezier keeps following its cubic instead of stopping at p3.
    EXPECT_NEAR(InterpolationCurve::GetBezier(0.0f, 0.0f, 0.0f, 1.0f, 2.0f), 8.0f, 1e-5f);
    EXPECT_NEAR(InterpolationCurve::GetBezier(0.0f, 0.0f, 0.0f, 1.0f, -1.0f), -1.0f, 1e-5f);
}

}  // namespace

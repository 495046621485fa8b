/*
 * Evaluates each curve in two steps: a family function turns the parameter into four weights, and
 * Sum blends the four inputs with them. Points use the same weights for x and y, so the float and
 * 2D forms follow the same formulas. The two-point forms reuse these weights by repeating the end
 * points or, for Hermite, leaving out the tangent terms. Nothing is stored between calls.
 */
#include "app/ui/interpolation_curve.h"

namespace Vorlent {
namespace {

// The weights apply to the arguments in order; for Hermite that order is p0, v0, p1, v1, so w1 and
// w3 scale tangents and not points.
struct Weights {
    float w0, w1, w2, w3;
};

// Weights are formed exactly as the formulas read (t^2 and t^3 by repeated multiplication,
// B-spline numerators completed before the division) so results are reproducible bit for bit.
Weights Hermite(float t) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    return {2 * t3 - 3 * t2 + 1, t3 - 2 * t2 + t, 3 * t2 - 2 * t3, t3 - t2};
}

// The weights add up to 1; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
Weights Bezier(float t) {
    const float u = 1 - t;
    const float t2 = t * t, u2 = u * u;
    return {u2 * u, 3 * t * u2, 3 * t2 * u, t2 * t};
}

// The curve generally misses its control points: at t = 0 the weights are 1/6, 4/6, 1/6 and 0.
Weights BSpline(float t) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    return {(-t3 + 3 * t2 - 3 * t + 1) / 6, (3 * t3 - 6 * t2 + 4) / 6,
            (-3 * t3 + 3 * t2 + 3 * t + 1) / 6, t3 / 6};
}

float Sum(const Weights& w, float a, float b, float c, float d) {
    return w.w0 * a + w.w1 * b + w.w2 * c + w.w3 * d;
}

engine::Vector2 Sum(const Weights& w, engine::Vector2 a, engine::Vector2 b, engine::Vector2 c,
                    engine::Vector2 d) {
    return {Sum(w, a.x, b.x, c.x, d.x), Sum(w, a.y, b.y, c.y, d.y)};
}

}  // namespace

engine::Vector2 InterpolationCurve::GetHermite(engine::Vector2 p0, engine::Vector2 v0,
                                               engine::Vector2 p1, engine::Vector2 v1,
                                               float targetTime) {
    return Sum(Hermite(targetTime), p0, v0, p1, v1);
}

// Zero tangents make w1 and w3 irrelevant, so only the point weights are used.
engine::Vector2 InterpolationCurve::GetHermite(engine::Vector2 p0, engine::Vector2 p1,
                                               float targetTime) {
    const Weights w = Hermite(targetTime);
    return {w.w0 * p0.x + w.w2 * p1.x, w.w0 * p0.y + w.w2 * p1.y};
}

engine::Vector2 InterpolationCurve::GetBezier(engine::Vector2 p0, engine::Vector2 p1,
                                              engine::Vector2 p2, engine::Vector2 p3,
                                              float targetTime) {
    return Sum(Bezier(targetTime), p0, p1, p2, p3);
}

// Algebraically the same ease as the two-point Hermite: from 0 to 1, t = 0.25 gives 0.15625 in
// both.
engine::Vector2 InterpolationCurve::GetBezier(engine::Vector2 p0, engine::Vector2 p3,
                                              float targetTime) {
    return Sum(Bezier(targetTime), p0, p0, p3, p3);
}

engine::Vector2 InterpolationCurve::GetBSpline(engine::Vector2 p0, engine::Vector2 p1,
                                               engine::Vector2 p2, engine::Vector2 p3,
                                               float targetTime) {
    return Sum(BSpline(targetTime), p0, p1, p2, p3);
}

engine::Vector2 InterpolationCurve::GetBSpline(engine::Vector2 p0, engine::Vector2 p3,
                                               float targetTime) {
    return Sum(BSpline(targetTime), p0, p0, p3, p3);
}

float InterpolationCurve::GetHermite(float p0, float v0, float p1, float v1, float targetTime) {
    return Sum(Hermite(targetTime), p0, v0, p1, v1);
}

float InterpolationCurve::GetHermite(float p0, float p1, float targetTime) {
    const Weights w = Hermite(targetTime);
    return w.w0 * p0 + w.w2 * p1;
}

float InterpolationCurve::GetBezier(float p0, float p1, float p2, float p3, float targetTime) {
    return Sum(Bezier(targetTime), p0, p1, p2, p3);
}

float InterpolationCurve::GetBezier(float p0, float p3, float targetTime) {
    return Sum(Bezier(targetTime), p0, p0, p3, p3);
}

float InterpolationCurve::GetBSpline(float p0, float p1, float p2, float p3, float targetTime) {
    return Sum(BSpline(targetTime), p0, p1, p2, p3);
}

// Does not reach its end points: from 0 to 6 it runs from 1 at t = 0 to 5 at t = 1.
float InterpolationCurve::GetBSpline(float p0, float p3, float targetTime) {
    return Sum(BSpline(targetTime), p0, p0, p3, p3);
}

}  // namespace Vorlent

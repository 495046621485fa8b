// Cubic curves evaluated at a parameter: Hermite, Bezier and uniform B-spline, for floats
// and 2D points, each in a four-argument form and a two-point shorthand. The parameter is
// not clamped, so values outside 0..1 extrapolate the cubic.
#pragma once

#include "engine/core/math.h"

namespace Vorlent {

class InterpolationCurve {
public:
    InterpolationCurve() = delete;

    /// Cubic Hermite through p0 and p1 with tangents v0 and v1.
    static engine::Vector2 GetHermite(engine::Vector2 p0, engine::Vector2 v0, engine::Vector2 p1,
                                      engine::Vector2 v1, float targetTime);
    /// Cubic Hermite from p0 to p1 with both tangents zero.
    static engine::Vector2 GetHermite(engine::Vector2 p0, engine::Vector2 p1, float targetTime);
    /// Cubic Bezier with control points p0..p3.
    static engine::Vector2 GetBezier(engine::Vector2 p0, engine::Vector2 p1, engine::Vector2 p2,
                                     engine::Vector2 p3, float targetTime);
    /// Cubic Bezier with p1 = p0 and p2 = p3 (an ease in and out from p0 to p3).
    static engine::Vector2 GetBezier(engine::Vector2 p0, engine::Vector2 p3, float targetTime);
    /// Uniform cubic B-spline segment of control points p0..p3.
    static engine::Vector2 GetBSpline(engine::Vector2 p0, engine::Vector2 p1, engine::Vector2 p2,
                                      engine::Vector2 p3, float targetTime);
    /// B-spline segment with p1 = p0 and p2 = p3.
    static engine::Vector2 GetBSpline(engine::Vector2 p0, engine::Vector2 p3, float targetTime);

    /// Float forms of the six functions above.
    static float GetHermite(float p0, float v0, float p1, float v1, float targetTime);
    static float GetHermite(float p0, float p1, float targetTime);
    static float GetBezier(float p0, float p1, float p2, float p3, float targetTime);
    static float GetBezier(float p0, float p3, float targetTime);
    static float GetBSpline(float p0, float p1, float p2, float p3, float targetTime);
    static float GetBSpline(float p0, float p3, float targetTime);
};

}  // namespace Vorlent

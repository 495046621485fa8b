/*
 * Fixes the conventions of the math types by example: rotation order, the order of products, the
 * range of angles read back, matrix inversion, projection depth and rounding. Several rotations
 * are checked by where they send a vector, not by their components.
 */
#include <gtest/gtest.h>

#include "engine/core/math.h"

using namespace engine;

namespace {

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Quaternion, EulerAppliesZThenXThenY) {
    const Quaternion q = Quaternion::Euler(30, 40, 50);
    // The rightmost factor acts first: z by 50, then x by 30, then y by 40.
    const Quaternion manual = Quaternion::AngleAxis(40, {0, 1, 0}) *
                              Quaternion::AngleAxis(30, {1, 0, 0}) *
                              Quaternion::AngleAxis(50, {0, 0, 1});
    EXPECT_NEAR(Quaternion::Dot(q, manual), 1, 1e-6);
    ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::forward(), {1, 0, 0});
    ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3::forward(), {0, -1, 0});
    ExpectNear(Quaternion::Euler(0, 0, 90) * Vector3::right(), {0, 1, 0});
}

TEST(Quaternion, HamiltonProductComposesRightToLeft) {
    const Quaternion a = Quaternion::AngleAxis(90, {0, 1, 0});
    const Quaternion b = Quaternion::AngleAxis(90, {1, 0, 0});
    // `b` turns forward to (0, -1, 0) and `a` leaves that alone; the other order would give (1, 0,
    // 0).
    ExpectNear((a * b) * Vector3::forward(), a * (b * Vector3::forward()));
    const Quaternion i(1, 0, 0, 0), j(0, 1, 0, 0), k(0, 0, 1, 0);
    const Quaternion ij = i * j;
    EXPECT_EQ(ij, k) << "i j = k";
}

TEST(Quaternion, EulerAnglesReadBackInZeroTo360) {
    struct Case {
        Vector3 in, out;
    };
    const Case cases[] = {
        {{10, 20, 30}, {10, 20, 30}}, {{-10, -20, -30}, {350, 340, 330}},
        {{0, 370, 0}, {0, 10, 0}},    {{45, 0, 0}, {45, 0, 0}},
        {{0, 0, 359}, {0, 0, 359}},   {{80, 200, 100}, {80, 200, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToString(c.in));
        const Vector3 e = Quaternion::Euler(c.in).eulerAngles();
        ExpectNear(e, c.out, 2e-3f);
        for (float v : {e.x, e.y, e.z}) {
            EXPECT_GE(v, 0);
            EXPECT_LT(v, 360);
        }
    }
    // With x at 90 the y and z turns share an axis, so several angle triples give one rotation.
    // The test therefore compares directions, not the angles read back.
    const Vector3 g = Quaternion::Euler(90, 30, 0).eulerAngles();  // gimbal lock keeps the view
    ExpectNear(Quaternion::Euler(g) * Vector3::forward(),
               Quaternion::Euler(90, 30, 0) * Vector3::forward());
}

TEST(Matrix4x4, InverseAndProjection) {
    const Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {2, 3, 4});
    const Vector3 p{5, -6, 7};
    ExpectNear(m.inverse().MultiplyPoint3x4(m.MultiplyPoint3x4(p)), p);
    const Matrix4x4 proj = Matrix4x4::Perspective(60, 1, 1, 100);
    // The view looks along -z: the near plane at 1 maps to depth -1 and the far plane at 100 to
    // depth 1.
    EXPECT_NEAR(proj.MultiplyPoint({0, 0, -1}).z, -1, 1e-5);
    EXPECT_NEAR(proj.MultiplyPoint({0, 0, -100}).z, 1, 1e-4);
}

TEST(Mathf, RoundToEvenTable) {
    // Ties go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4.
    const std::pair<float, float> cases[] = {{2.5f, 2}, {3.5f, 4}, {-2.5f, -2},
                                             {2.4f, 2}, {2.6f, 3}, {0.5f, 0}};
    for (auto [in, out] : cases) EXPECT_EQ(mathf::RoundToEven(in), out) << in;
}

}  // namespace

/*
 * Rotation, matrix and colour arithmetic, with text forms of the values. Angles enter and leave in
 * degrees and are turned into radians only inside. Euler and eulerAngles share one rotation order,
 * and Rotate, LookRotation and eulerAngles share one matrix convention, so a change to one must be
 * carried to the others. The matrix builders write only the cells that differ from identity and
 * rely on a default-made Matrix4x4 being the identity.
 */
#include "engine/core/math.h"

#include <algorithm>
#include <cstdio>

namespace engine {

float mathf::RoundToEven(float v) { return std::nearbyint(v); }  // default mode: half to even

// The result lies in [0, 360). fmod keeps the sign of its argument, so -90 stays -90 and the next
// step makes it 270.
float mathf::Repeat360(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    if (r < 0) r += 360.0f;
    // A tiny negative such as -1e-6 rounds to exactly 360 when 360 is added; this brings it back
    // to 0.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}

// With u = (x, y, z), t is 2(u × v) and the result is v + w t + u × t. This holds for unit
// quaternions only; nothing is normalized here.
Vector3 Quaternion::operator*(Vector3 v) const {
    // v' = q v q*, expanded.
    const float tx = 2 * (y * v.z - z * v.y);
    const float ty = 2 * (z * v.x - x * v.z);
    const float tz = 2 * (x * v.y - y * v.x);
    return {v.x + w * tx + (y * tz - z * ty), v.y + w * ty + (z * tx - x * tz),
            v.z + w * tz + (x * ty - y * tx)};
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    Vector3 n = axis.normalized();
    // A quaternion holds half the angle: 180 degrees about y gives (0, 1, 0, 0) up to rounding.
    const float h = degrees * kDeg2Rad * 0.5f;
    const float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quaternion Quaternion::Euler(float ex, float ey, float ez) {
    const Quaternion qx = AngleAxis(ex, {1, 0, 0});
    const Quaternion qy = AngleAxis(ey, {0, 1, 0});
    const Quaternion qz = AngleAxis(ez, {0, 0, 1});
    // The rightmost factor acts first: a vector turns about z, then x, then y. eulerAngles undoes
    // exactly this order.
    return qy * qx * qz;
}

// Dividing the conjugate by the squared length also inverts quaternions that are not unit length:
// (0, 0, 0, 2) gives w = 2 / 4 = 0.5. A zero quaternion gives identity.
Quaternion Quaternion::Inverse(const Quaternion& q) {
    const float n = Dot(q, q);
    if (n <= 0) return identity();
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

Quaternion Quaternion::normalized() const {
    const float n = std::sqrt(Dot(*this, *this));
    if (n < 1e-12f) return identity();
    return {x / n, y / n, z / n, w / n};
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
    t = mathf::Clamp01(t);
    float d = Dot(a, b);
    // q and -q are the same rotation, so flipping one end makes the blend take the shorter way
    // round.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // Near d = 1, sin(th) nears zero and the division below would lose its precision. Within about
    // 3.6 degrees of rotation a straight blend, normalized again, is close enough.
    if (d > 0.9995f) {
        Quaternion r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                     a.w + (b.w - a.w) * t};
        return r.normalized();
    }
    const float th = std::acos(d);
    const float sa = std::sin((1 - t) * th) / std::sin(th);
    const float sb = std::sin(t * th) / std::sin(th);
    return {a.x * sa + b.x * sb, a.y * sa + b.y * sb, a.z * sa + b.z * sb, a.w * sa + b.w * sb};
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
    // The absolute value treats q and -q as equal, and the cap keeps rounding from pushing acos
    // out of its domain.
    const float d = std::min(std::fabs(Dot(a.normalized(), b.normalized())), 1.0f);
    // The dot product is the cosine of half the angle, hence the doubling. Rotations closer than
    // about 0.16 degrees count as equal and give 0.
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * kRad2Deg;
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    Vector3 f = forward.normalized();
    if (f.sqrMagnitude() == 0) return identity();
    Vector3 r = Vector3::Cross(up, f).normalized();
    // `up` is zero or parallel to `forward`, so the cross product vanished. World y replaces it,
    // or world x when `forward` is itself nearly vertical.
    if (r.sqrMagnitude() == 0) r = Vector3::Cross(std::fabs(f.y) < 0.9f ? Vector3{0, 1, 0} : Vector3{1, 0, 0}, f).normalized();
    // f and r are perpendicular unit vectors, so u needs no normalizing.
    Vector3 u = Vector3::Cross(f, r);
    // Columns of the rotation matrix are r, u, f.
    const float m00 = r.x, m01 = u.x, m02 = f.x;
    const float m10 = r.y, m11 = u.y, m12 = f.y;
    const float m20 = r.z, m21 = u.z, m22 = f.z;
    const float tr = m00 + m11 + m22;
    Quaternion q;
    // Each branch takes the root for a component that is not near zero, so the divisor s, four
    // times that component, stays well away from zero. Looking along -z with y up gives a trace of
    // -1 and m11 = 1; the third branch then has s = 4 and y = 1.
    if (tr > 0) {
        float s = std::sqrt(tr + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

Vector3 Quaternion::eulerAngles() const {
    // For R = Ry * Rx * Rz: R12 = -sin x, R02/R22 give y, R10/R11 give z.
    const Quaternion q = normalized();
    const float r02 = 2 * (q.x * q.z + q.w * q.y);
    const float r22 = 1 - 2 * (q.x * q.x + q.y * q.y);
    const float r10 = 2 * (q.x * q.y + q.w * q.z);
    const float r11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    const float r12 = 2 * (q.y * q.z - q.w * q.x);
    const float r00 = 1 - 2 * (q.y * q.y + q.z * q.z);
    const float r20 = 2 * (q.x * q.z - q.w * q.y);
    float ex, ey, ez;
    // Rounding can push the sine just past 1, where asin would return NaN.
    const float sx = std::clamp(-r12, -1.0f, 1.0f);
    // Within about a quarter degree of straight up or down, y and z turn about the same axis and
    // cannot be told apart. z is set to 0 and y takes the combined turn: Euler(90, 30, 10) reads
    // back as (90, 20, 0).
    if (std::fabs(sx) > 0.99999f) {
        ex = std::copysign(90.0f, sx);
        ey = std::atan2(-r20, r00) * kRad2Deg;
        ez = 0;
    } else {
        ex = std::asin(sx) * kRad2Deg;
        ey = std::atan2(r02, r22) * kRad2Deg;
        ez = std::atan2(r10, r11) * kRad2Deg;
    }
    // Negative angles come out wrapped: a pitch of -30 is returned as 330.
    return {mathf::Repeat360(ex), mathf::Repeat360(ey), mathf::Repeat360(ez)};
}

// In a product `o` acts on a vector first, then this matrix.
Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c)
        for (int rr = 0; rr < 4; ++rr) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += at(rr, k) * o.at(k, c);
            r.at(rr, c) = s;
        }
    return r;
}

Vector4 Matrix4x4::operator*(Vector4 v) const {
    return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z + at(0, 3) * v.w,
            at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z + at(1, 3) * v.w,
            at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z + at(2, 3) * v.w,
            at(3, 0) * v.x + at(3, 1) * v.y + at(3, 2) * v.z + at(3, 3) * v.w};
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    Vector4 r = *this * Vector4(p, 1);
    // Divides by w for projection matrices; a w of 0 counts as 1, which avoids dividing by zero.
    const float w = r.w != 0 ? r.w : 1.0f;
    return {r.x / w, r.y / w, r.z / w};
}

// Skips the bottom row and the division, so it matches MultiplyPoint only for matrices whose
// bottom row is 0, 0, 0, 1.
Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
    return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
            at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
            at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
}

// Leaves out the translation column, as a direction has no position; scale still changes its
// length.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z,
            at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z,
            at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z};
}

Matrix4x4 Matrix4x4::transpose() const {
    Matrix4x4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.at(i, j) = at(j, i);
    return r;
}

// Exact comparison without tolerance: matrices that differ by rounding are unequal, and one
// holding a NaN is not equal even to itself.
bool Matrix4x4::operator==(const Matrix4x4& o) const {
    return std::equal(std::begin(m), std::end(m), std::begin(o.m));
}

Matrix4x4 Matrix4x4::inverse() const {
    // Cofactor expansion (column-major layout as in the common GL helper formulation).
    const float* a = m;
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // `inv` holds the adjugate so far; its first row of products with a[0] to a[3] gives the
    // determinant without further cofactors.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Matrix4x4 r;
    // A singular matrix, such as a scale with a zero axis, yields the identity. Only an exact zero
    // is caught.
    if (det == 0) return r;
    det = 1.0f / det;
    for (int i = 0; i < 16; ++i) r.m[i] = inv[i] * det;
    return r;
}

Matrix4x4 Matrix4x4::Translate(Vector3 t) {
    Matrix4x4 r;
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
}

Matrix4x4 Matrix4x4::Rotate(const Quaternion& q0) {
    // Without this, a quaternion that is not unit length would add scale or skew to the matrix.
    const Quaternion q = q0.normalized();
    Matrix4x4 r;
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    r.at(0, 0) = 1 - 2 * (yy + zz);
    r.at(0, 1) = 2 * (xy - wz);
    r.at(0, 2) = 2 * (xz + wy);
    r.at(1, 0) = 2 * (xy + wz);
    r.at(1, 1) = 1 - 2 * (xx + zz);
    r.at(1, 2) = 2 * (yz - wx);
    r.at(2, 0) = 2 * (xz - wy);
    r.at(2, 1) = 2 * (yz + wx);
    r.at(2, 2) = 1 - 2 * (xx + yy);
    return r;
}

Matrix4x4 Matrix4x4::Scale(Vector3 s) {
    Matrix4x4 r;
    r.at(0, 0) = s.x;
    r.at(1, 1) = s.y;
    r.at(2, 2) = s.z;
    return r;
}

Matrix4x4 Matrix4x4::TRS(Vector3 t, const Quaternion& q, Vector3 s) {
    // Scale acts first, then rotation, then translation. With scale 2, 90 degrees about y and t =
    // (5, 0, 0), the point (1, 0, 0) goes to (2, 0, 0), (0, 0, -2) and then (5, 0, -2).
    return Translate(t) * Rotate(q) * Scale(s);
}

// The view looks down -z: z = -n maps to depth -1 and z = -f to +1 after the division by w. `n`
// and `f` must differ and `aspect` must not be 0.
Matrix4x4 Matrix4x4::Perspective(float fovY, float aspect, float n, float f) {
    Matrix4x4 r;
    const float c = 1.0f / std::tan(fovY * kDeg2Rad * 0.5f);
    r.at(0, 0) = c / aspect;
    r.at(1, 1) = c;
    r.at(2, 2) = -(f + n) / (f - n);
    r.at(2, 3) = -2 * f * n / (f - n);
    // Puts -z into w, so the later division shrinks things with distance; the identity's 1 in the
    // corner must be cleared for that.
    r.at(3, 2) = -1;
    r.at(3, 3) = 0;
    return r;
}

// Maps the box to -1..1 on each axis, with depth running along -z as in Perspective. With l = 0
// and rt = 200, x = 50 gives 0.5 - 1 = -0.5. Opposite bounds must differ.
Matrix4x4 Matrix4x4::Ortho(float l, float rt, float b, float t, float n, float f) {
    Matrix4x4 r;
    r.at(0, 0) = 2 / (rt - l);
    r.at(1, 1) = 2 / (t - b);
    r.at(2, 2) = -2 / (f - n);
    r.at(0, 3) = -(rt + l) / (rt - l);
    r.at(1, 3) = -(t + b) / (t - b);
    r.at(2, 3) = -(f + n) / (f - n);
    return r;
}

Color Color::Lerp(const Color& a, const Color& b, float t) { return LerpUnclamped(a, b, mathf::Clamp01(t)); }

// A `t` outside 0..1 extrapolates, so channels may leave the range of the two ends.
Color Color::LerpUnclamped(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color32::Color32(const Color& c) {
    // Clamping first keeps the value within a byte, and lround goes to the nearest step: 0.5 gives
    // 127.5, stored as 128.
    auto q = [](float v) { return static_cast<uint8_t>(std::lround(mathf::Clamp01(v) * 255.0f)); };
    r = q(c.r);
    g = q(c.g);
    b = q(c.b);
    a = q(c.a);
}

namespace {
// Always passes four values; printf ignores those the format does not use, so shorter vectors
// share it. snprintf cuts text that outgrows the buffer, which four floats near 1e38 would do.
std::string Fmt(const char* f, float a, float b, float c = 0, float d = 0) {
    char buf[128];
    std::snprintf(buf, sizeof buf, f, a, b, c, d);
    return buf;
}
}  // namespace

std::string ToString(Vector2 v) { return Fmt("(%.2f, %.2f)", v.x, v.y); }
std::string ToString(Vector3 v) { return Fmt("(%.2f, %.2f, %.2f)", v.x, v.y, v.z); }
std::string ToString(const Quaternion& q) { return Fmt("(%.4f, %.4f, %.4f, %.4f)", q.x, q.y, q.z, q.w); }
std::string ToString(const Color& c) { return Fmt("RGBA(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a); }
std::string ToString(const Rect& r) { return Fmt("(x:%.2f, y:%.2f, width:%.2f, height:%.2f)", r.x, r.y, r.width, r.height); }

}  // namespace engine

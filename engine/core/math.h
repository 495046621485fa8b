// Vectors, quaternions, matrices, colours and rectangles. Conventions: x right, y up,
// z forward; quaternions (x, y, z, w) composed by the Hamilton product; Euler angles in
// degrees applied z, then x, then y; matrices column-major, acting on column vectors.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

namespace engine {

// Small value types whose arithmetic returns new values, so only the compound assignments, matrix
// at() and direct writes to the public fields change an operand. Default vectors, colours and
// rectangles are all zero, while a default Quaternion or Matrix4x4 is the identity. A Vector2
// widens silently to a Vector3, but dropping z or changing between Color and Color32 must be
// spelled out. The inline Lerp functions pass t through mathf::Clamp01, so they stop at their end
// points; the LerpUnclamped variants are the ones to extrapolate with.
inline constexpr float kPi = 3.14159265358979323846f;
// Angles cross this interface in degrees while the standard trigonometric functions take radians:
// 90 * kDeg2Rad is about 1.5708.
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

namespace mathf {
// lo is tested first, so with lo above hi a value under lo still gives lo: Clamp(3, 5, 2) is 5.
// NaN fails both comparisons and comes back unchanged.
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
// Lerp(10, 20, 1.5) clamps t to 1 and gives 20, where LerpUnclamped gives 25. At t = 1 the result
// is a + (b - a), which rounding can leave slightly off b when the two differ greatly in size.
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Equal ends give 0 instead of a division by zero. Descending ranges work too: InverseLerp(10, 0,
// 2.5) is -7.5 / -10 = 0.75.
inline float InverseLerp(float a, float b, float v) {
    return a != b ? Clamp01((v - a) / (b - a)) : 0.0f;
}
/// Nearest integer, halves to even (as whole-number sliders round).
float RoundToEven(float v);
// The tolerance is a millionth of the larger magnitude, but at least 0.000008, so values near zero
// can still match. 1000 and 1000.0005 match (tolerance 0.001), 0 and 0.00001 do not. NaN matches
// nothing, and infinity does not match itself because the difference is NaN.
inline bool Approximately(float a, float b) {
    return std::fabs(b - a) < std::fmax(1e-6f * std::fmax(std::fabs(a), std::fabs(b)), 1e-6f * 8);
}
/// Angle in [0, 360).
float Repeat360(float degrees);
}  // namespace mathf

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    Vector2 operator-() const { return {-x, -y}; }
    Vector2 operator*(float s) const { return {x * s, y * s}; }
    // s must not be zero: there is no guard, and the parts would become infinite or NaN.
    Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
    Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
    // Compares the parts exactly, as the other defaulted comparisons here do. Results of rounded
    // arithmetic need mathf::Approximately on each part instead.
    bool operator==(const Vector2&) const = default;
    float magnitude() const { return std::sqrt(x * x + y * y); }
    static Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    static Vector2 Lerp(Vector2 a, Vector2 b, float t) {
        t = mathf::Clamp01(t);
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static constexpr Vector2 zero() { return {0, 0}; }
    static constexpr Vector2 one() { return {1, 1}; }
};
inline Vector2 operator*(float s, Vector2 v) { return v * s; }

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    // Leaving z out puts the point in the z = 0 plane, the same result as widening a Vector2.
    constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}  // NOLINT: implicit like the 2D widening
    explicit operator Vector2() const { return {x, y}; }
    Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3 operator-() const { return {-x, -y, -z}; }
    Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    bool operator==(const Vector3&) const = default;
    float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    // Saves the square root when lengths are only compared; the limit must then be squared too, so
    // 5 units becomes 25.
    float sqrMagnitude() const { return x * x + y * y + z * z; }
    Vector3 normalized() const {
        float m = magnitude();
        // A vector too short to have a dependable direction becomes zero, so callers must expect
        // length 0 as well as 1. (3, 0, 4) has length 5 and gives (0.6, 0, 0.8).
        return m > 1e-5f ? *this / m : Vector3{};
    }
    // For unit vectors this is the cosine of the angle between them: 1 when aligned, 0 when
    // perpendicular, -1 when opposite.
    static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order of the operands sets the sign: Cross(right(), up()) is forward(), and swapping
    // them gives the opposite direction.
    static Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t) {
        t = mathf::Clamp01(t);
        return a + (b - a) * t;
    }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
};
inline Vector3 operator*(float s, Vector3 v) { return v * s; }

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // With w = 1 an affine matrix moves the vector as a point; with w = 0 the translation column
    // drops out, as a direction needs.
    constexpr Vector4(Vector3 v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
    Vector4 operator+(Vector4 o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    Vector4 operator-(Vector4 o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    Vector4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    bool operator==(const Vector4&) const = default;
};

struct Quaternion {
    // w starts at 1 because four zeros would not be a rotation.
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // q and -q turn vectors the same way but compare unequal here.
    bool operator==(const Quaternion&) const = default;

    /// Hamilton product: applying the result rotates by `o` first, then by this.
    Quaternion operator*(const Quaternion& o) const {
        // Order matters: (1, 0, 0, 0) * (0, 1, 0, 0) is (0, 0, 1, 0), and the reverse is (0, 0,
        // -1, 0). Unit operands give a unit result only up to rounding, so long chains of products
        // drift in length unless normalized() is applied.
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
                w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    /// Rotates a vector.
    Vector3 operator*(Vector3 v) const;

    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
    static Quaternion AngleAxis(float degrees, Vector3 axis);
    /// Rotation of z degrees about z, then x about x, then y about y.
    static Quaternion Euler(float x, float y, float z);
    static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }
    static Quaternion Inverse(const Quaternion& q);
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
    // For unit quaternions this is the cosine of half the angle between them. Its sign flips when
    // either one is negated, although the rotation stays the same, so take the absolute value when
    // comparing orientations.
    static float Dot(const Quaternion& a, const Quaternion& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    static float Angle(const Quaternion& a, const Quaternion& b);
    /// Rotation whose forward (+z) is `forward` and whose up is as close to `up` as it can be.
    static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up());
    Quaternion normalized() const;
    /// The Euler angles of this rotation, each in [0, 360).
    Vector3 eulerAngles() const;
};

/// Column-major 4x4 matrix: m[column * 4 + row].
struct Matrix4x4 {
    // Listed column by column, so elements 12 to 14 are the translation of an affine matrix, not
    // the last row.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    // row and col must be 0 to 3; nothing checks them. at(1, 3) is m[3 * 4 + 1] = m[13], the y
    // translation.
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }
    Matrix4x4 operator*(const Matrix4x4& o) const;
    Vector4 operator*(Vector4 v) const;
    /// Full projective transform of a point (divides by w).
    Vector3 MultiplyPoint(Vector3 p) const;
    /// Affine transform of a point (ignores the projective row).
    Vector3 MultiplyPoint3x4(Vector3 p) const;
    Vector3 MultiplyVector(Vector3 v) const;
    Matrix4x4 inverse() const;
    Matrix4x4 transpose() const;
    bool operator==(const Matrix4x4& o) const;

    static Matrix4x4 identity() { return {}; }
    static Matrix4x4 Translate(Vector3 t);
    static Matrix4x4 Rotate(const Quaternion& q);
    static Matrix4x4 Scale(Vector3 s);
    static Matrix4x4 TRS(Vector3 t, const Quaternion& r, Vector3 s);
    /// OpenGL-style projection (right-handed view space looking down -z, clip z in -1..1).
    static Matrix4x4 Perspective(float fovYDegrees, float aspect, float zNear, float zFar);
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear,
                           float zFar);
};

/// Colour with float channels, nominally 0..1.
struct Color {
    // A default colour has alpha 0 and so equals clear(), not black(); the constructor taking
    // three channels sets alpha to 1.
    float r = 0, g = 0, b = 0, a = 0;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    // Alpha is scaled along with the other channels: white() * 0.5f is half transparent. No
    // operator clamps, so sums can leave 0..1.
    Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    Color operator-(const Color& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    bool operator==(const Color&) const = default;
    /// Channel-wise lerp with t clamped to 0..1.
    static Color Lerp(const Color& a, const Color& b, float t);
    static Color LerpUnclamped(const Color& a, const Color& b, float t);
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
};

/// Colour with 8-bit channels.
struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    constexpr Color32() = default;
    constexpr Color32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
    explicit Color32(const Color& c);
    // Dividing by 255 maps the full byte range onto 0..1 with both ends exact; 128 becomes about
    // 0.502.
    explicit operator Color() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
    bool operator==(const Color32&) const = default;
};

/// Axis-aligned rectangle by position (minimum corner) and size.
struct Rect {
    // The size may be zero or negative, in which case Contains accepts no point.
    float x = 0, y = 0, width = 0, height = 0;
    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vector2 position() const { return {x, y}; }
    Vector2 size() const { return {width, height}; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vector2 min() const { return {x, y}; }
    Vector2 max() const { return {x + width, y + height}; }
    // The minimum edges are inside and the maximum edges outside, so rectangles that share an edge
    // never both claim a point on it. Rect(0, 0, 10, 10) contains (0, 0) but not (10, 5).
    bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    bool operator==(const Rect&) const = default;
    // Callers must pass the corners in order, since swapped ones give a negative size. MinMax(2,
    // 4, 10, 8) stores position (2, 4) and size (8, 4).
    static Rect MinMax(float xmin, float ymin, float xmax, float ymax) {
        return {xmin, ymin, xmax - xmin, ymax - ymin};
    }
};

std::string ToString(Vector2 v);
std::string ToString(Vector3 v);
std::string ToString(const Quaternion& q);
std::string ToString(const Color& c);
std::string ToString(const Rect& r);

}  // namespace engine

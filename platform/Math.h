// Small vector, quaternion and colour types shared by the game and the engine.
// Conventions: left-handed, Y up, Z forward; Euler angles in degrees applied Z, then X, then Y.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace rb {

// Sums and products held at the limits of int instead of wrapping round: a counter or a balance
// near the limit (a hand-edited save) stays at the limit.
inline constexpr int SaturatingAdd(int a, int b) {
  int r = 0;
  // The builtin reports overflow instead of running into undefined signed arithmetic. A sum can
  // overflow when both operands have the same sign, so the sign of b alone tells which limit was
  // passed: INT_MAX + 1 stays at INT_MAX, INT_MIN + -1 at INT_MIN.
  if (__builtin_add_overflow(a, b, &r))
    return b > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
  return r;
}
inline constexpr int SaturatingMul(int a, int b) {
  int r = 0;
  // An overflowing product has no zero operand, so comparing the two signs gives the sign of the
  // true result: 100000 * -100000 would be -10^10 and is held at INT_MIN.
  if (__builtin_mul_overflow(a, b, &r))
    return (a < 0) != (b < 0) ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
  return r;
}

namespace Mathf {
inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
// Compared with plain lengths in the Normalized() methods, but with squared lengths in
// ProjectOnPlane and Quaternion::Inverse, where it means a length of about 0.001.
inline constexpr float Epsilon = 1e-6f;

// The upper limit is applied last, so hi wins if lo > hi. A NaN passes through both comparisons
// unchanged.
inline float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Equal ends would divide by zero, so they give 0. The ends may run downwards: a = 10, b = 0, v =
// 4 gives -6 / -10 = 0.6.
inline float InverseLerp(float a, float b, float v) { return a == b ? 0.0f : Clamp01((v - a) / (b - a)); }
inline float MoveTowards(float current, float target, float maxDelta) {
  // Returning the target itself once it is within one step prevents overshooting and lets callers
  // compare for exact arrival. A negative maxDelta fails this test and steps away from the target.
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}
// Wraps an angle in degrees to (-180, 180].
inline float WrapAngle(float degrees) {
  // fmod keeps the sign of its input and leaves a value strictly between -360 and 360, so a single
  // correction by 360 is enough: -190 becomes 170, 540 becomes 180, and -180 becomes 180.
  float a = std::fmod(degrees, 360.0f);
  if (a > 180.0f) a -= 360.0f;
  if (a <= -180.0f) a += 360.0f;
  return a;
}
// The signed shortest turn: from 350 to 10 the difference is -340, which wraps to +20.
inline float DeltaAngle(float current, float target) { return WrapAngle(target - current); }
// The tolerance is absolute (1e-5) up to magnitude 1 and grows with the larger operand above that,
// so around 1000 it is about 0.01.
inline bool Approximately(float a, float b) { return std::fabs(a - b) < 1e-5f * std::max(1.0f, std::max(std::fabs(a), std::fabs(b))); }
}  // namespace Mathf

struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
  Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
  constexpr bool operator==(const Vector2&) const = default;
  float Magnitude() const { return std::sqrt(x * x + y * y); }
  float SqrMagnitude() const { return x * x + y * y; }
  // A vector too short to have a reliable direction becomes zero rather than a division by almost
  // nothing, so the result is not always of unit length.
  Vector2 Normalized() const { float m = Magnitude(); return m > Mathf::Epsilon ? *this / m : Vector2{}; }
  static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static float Distance(Vector2 a, Vector2 b) { return (a - b).Magnitude(); }
  static Vector2 Lerp(Vector2 a, Vector2 b, float t) { t = Mathf::Clamp01(t); return a + (b - a) * t; }
  static Vector2 ClampMagnitude(Vector2 v, float maxLength) {
    float m = v.Magnitude();
    // The m > 0 test keeps a zero vector out of the division when maxLength is negative. (3, 4)
    // limited to 2.5 is scaled by 0.5 to (1.5, 2).
    return m > maxLength && m > 0 ? v * (maxLength / m) : v;
  }
};

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  constexpr bool operator==(const Vector3&) const = default;
  // There is no range check: an index other than 0 or 1 reads z. Matrix3x3::ScaledRows relies on
  // this to pick a factor by row.
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

  float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  float SqrMagnitude() const { return x * x + y * y + z * z; }
  Vector3 Normalized() const { float m = Magnitude(); return m > Mathf::Epsilon ? *this / m : Vector3{}; }

  static constexpr Vector3 Zero() { return {0, 0, 0}; }
  static constexpr Vector3 One() { return {1, 1, 1}; }
  static constexpr Vector3 Up() { return {0, 1, 0}; }
  static constexpr Vector3 Down() { return {0, -1, 0}; }
  static constexpr Vector3 Forward() { return {0, 0, 1}; }
  static constexpr Vector3 Back() { return {0, 0, -1}; }
  static constexpr Vector3 Right() { return {1, 0, 0}; }
  static constexpr Vector3 Left() { return {-1, 0, 0}; }

  static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // The order of the operands sets the sign. Here Right x Up = Forward and Up x Forward = Right,
  // which LookRotation depends on to build its axes.
  static Vector3 Cross(Vector3 a, Vector3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
  static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
  static Vector3 Lerp(Vector3 a, Vector3 b, float t) { t = Mathf::Clamp01(t); return a + (b - a) * t; }
  static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
  static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDelta) {
    Vector3 d = target - current;
    float m = d.Magnitude();
    // The second test keeps the division below away from a zero length, which the first one lets
    // through when maxDelta is negative.
    if (m <= maxDelta || m < Mathf::Epsilon) return target;
    return current + d / m * maxDelta;
  }
  static Vector3 ProjectOnPlane(Vector3 v, Vector3 normal) {
    float n2 = Dot(normal, normal);
    // Dividing by the squared length means the normal need not be a unit vector. One too short to
    // define a plane leaves v unchanged.
    return n2 < Mathf::Epsilon ? v : v - normal * (Dot(v, normal) / n2);
  }
  // Unsigned angle in degrees.
  static float Angle(Vector3 a, Vector3 b) {
    float d = std::sqrt(a.SqrMagnitude() * b.SqrMagnitude());
    if (d < 1e-15f) return 0.0f;
    // Rounding can push the cosine of parallel vectors slightly past 1, where acos returns NaN,
    // hence the clamp.
    return std::acos(Mathf::Clamp(Dot(a, b) / d, -1.0f, 1.0f)) * Mathf::Rad2Deg;
  }
  static Vector3 Min(Vector3 a, Vector3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
  static Vector3 Max(Vector3 a, Vector3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }
};
inline constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr bool operator==(const Quaternion&) const = default;

  static constexpr Quaternion Identity() { return {0, 0, 0, 1}; }

  Quaternion operator*(Quaternion b) const {
    // The product applies b first and then this rotation, so swapping the operands changes the
    // result.
    return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y + y * b.w + z * b.x - x * b.z,
            w * b.z + z * b.w + x * b.y - y * b.x, w * b.w - x * b.x - y * b.y - z * b.z};
  }
  Vector3 operator*(Vector3 v) const {
    // v' = v + 2w(q x v) + 2 q x (q x v)
    Vector3 q{x, y, z};
    // The doubled cross product is used twice below, which is cheaper than two full quaternion
    // products. The expansion assumes a unit quaternion; another length distorts the vector.
    Vector3 t = Vector3::Cross(q, v) * 2.0f;
    return v + t * w + Vector3::Cross(q, t);
  }
  Quaternion Normalized() const {
    float m = std::sqrt(x * x + y * y + z * z + w * w);
    return m > Mathf::Epsilon ? Quaternion{x / m, y / m, z / m, w / m} : Identity();
  }
  static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  static Quaternion Inverse(Quaternion q) {
    float n = Dot(q, q);
    // Dividing the conjugate by the squared length gives a true inverse for non-unit quaternions
    // too. One near zero has no inverse and gives identity.
    return n > Mathf::Epsilon ? Quaternion{-q.x / n, -q.y / n, -q.z / n, q.w / n} : Identity();
  }
  static Quaternion AngleAxis(float degrees, Vector3 axis) {
    Vector3 a = axis.Normalized();
    // A quaternion stores half the angle, since the rotation formula applies it on both sides of
    // the vector: 90 degrees about Y gives y = w = 0.7071.
    float h = degrees * Mathf::Deg2Rad * 0.5f;
    float s = std::sin(h);
    return {a.x * s, a.y * s, a.z * s, std::cos(h)};
  }
  // Rotation by z degrees about Z, then x about X, then y about Y.
  static Quaternion Euler(float ex, float ey, float ez) {
    // The right-hand factor acts first, so the factors stand in the reverse of the order in which
    // the axes turn. EulerAngles is derived from this same order and must change with it.
    return AngleAxis(ey, Vector3::Up()) * AngleAxis(ex, Vector3::Right()) * AngleAxis(ez, Vector3::Forward());
  }
  static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }
  // Euler angles in [0, 360), the inverse of Euler().
  Vector3 EulerAngles() const {
    Quaternion q = Normalized();
    // The sine of the X angle is the negated element [1][2] of the matrix that Matrix3x3::Rotation
    // builds; the other angles below are read from matrix elements in the same way.
    float sinX = 2.0f * (q.w * q.x - q.y * q.z);
    float ex, ey, ez;
    // Within about 0.26 degrees of straight up or down, the Y and Z turns share one axis and
    // cannot be told apart. The whole turn is then given to Y and Z is set to 0. This branch also
    // keeps asin from seeing a value past 1.
    if (std::fabs(sinX) >= 0.99999f) {
      ex = std::copysign(90.0f, sinX);
      ey = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z)) * Mathf::Rad2Deg;
      ez = 0.0f;
    } else {
      ex = std::asin(sinX) * Mathf::Rad2Deg;
      ey = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y)) * Mathf::Rad2Deg;
      ez = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z)) * Mathf::Rad2Deg;
    }
    // fmod keeps the sign, so a negative angle is lifted by a full turn: -30 is returned as 330.
    auto wrap = [](float a) { a = std::fmod(a, 360.0f); return a < 0 ? a + 360.0f : a; };
    return {wrap(ex), wrap(ey), wrap(ez)};
  }
  static Quaternion FromToRotation(Vector3 from, Vector3 to) {
    Vector3 f = from.Normalized(), t = to.Normalized();
    float d = Vector3::Dot(f, t);
    if (d >= 1.0f - 1e-6f) return Identity();
    // For opposite directions the cross product vanishes and the general formula below would have
    // nothing to normalize. A half turn about an axis perpendicular to f is used, with Up
    // replacing Right when f lies along X.
    if (d <= -1.0f + 1e-6f) {
      Vector3 axis = Vector3::Cross(Vector3::Right(), f);
      if (axis.SqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::Up(), f);
      return AngleAxis(180.0f, axis);
    }
    Vector3 c = Vector3::Cross(f, t);
    // The cross product and 1 + d are the half-angle quaternion scaled by 2cos(h), so normalizing
    // gives the rotation without trigonometry. If either input is zero, this yields identity.
    return Quaternion{c.x, c.y, c.z, 1.0f + d}.Normalized();
  }
  // Rotation whose forward (Z) looks along `forward` with `up` as close to up as possible.
  static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::Up()) {
    Vector3 f = forward.Normalized();
    if (f.SqrMagnitude() < Mathf::Epsilon) return Identity();
    Vector3 r = Vector3::Cross(up, f);
    // With up parallel to the view direction, or zero, there is no sideways axis to derive. The
    // shortest turn from Z is used and up has no say in the roll.
    if (r.SqrMagnitude() < 1e-8f) return FromToRotation(Vector3::Forward(), f);
    r = r.Normalized();
    // The given up need not be perpendicular to forward. This recomputed one is, and it has unit
    // length because f and r are perpendicular unit vectors.
    Vector3 u = Vector3::Cross(f, r);
    // Columns r, u, f form the rotation matrix.
    float m00 = r.x, m01 = u.x, m02 = f.x, m10 = r.y, m11 = u.y, m12 = f.y, m20 = r.z, m21 = u.z, m22 = f.z;
    // The trace equals 4w^2 - 1. Each branch below takes the root for a component that is large
    // enough to divide by, with s being four times that component. Looking along -Z gives a
    // diagonal of -1, 1, -1, so the third branch runs with s = 4 and y = 1.
    float tr = m00 + m11 + m22;
    Quaternion q;
    if (tr > 0) {
      float s = std::sqrt(tr + 1.0f) * 2.0f;
      q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
      float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
      q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
      float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
      q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
      float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
      q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
  }
  static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    float d = Dot(a, b);
    // q and -q are the same rotation. Negating b when the dot product is negative makes the blend
    // take the shorter way round.
    if (d < 0) { b = {-b.x, -b.y, -b.z, -b.w}; d = -d; }
    // For rotations less than about 3.6 degrees apart the sine used as a divisor below gets close
    // to zero, so a normalized straight blend replaces it. This also keeps a dot product rounded
    // past 1 away from acos.
    if (d > 0.9995f) {
      return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}.Normalized();
    }
    float th = std::acos(d), s = std::sin(th);
    // The weights keep the turning speed constant over t, and a t outside 0 to 1 continues along
    // the same arc.
    float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
  }
  static Quaternion Slerp(Quaternion a, Quaternion b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }
  static Quaternion Lerp(Quaternion a, Quaternion b, float t) { return Slerp(a, b, t); }
  // Angle in degrees between two rotations.
  static float Angle(Quaternion a, Quaternion b) {
    // The absolute value treats q and -q as equal, and the cap at 1 protects acos from rounding.
    float d = std::min(std::fabs(Dot(a.Normalized(), b.Normalized())), 1.0f);
    // acos is so steep near 1 that rounding noise would show up as a visible angle, so differences
    // below about 0.16 degrees read as 0.
    return d > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(d) * Mathf::Rad2Deg;
  }
  static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegrees) {
    float angle = Angle(from, to);
    // This avoids dividing by a zero angle. Because Angle rounds small differences down to 0, the
    // last 0.16 degrees or so are closed at once, whatever maxDegrees is.
    if (angle < 1e-4f) return to;
    // For rotations 90 degrees apart and a limit of 30, t is 1/3. The cap at 1 stops the turn at
    // the target.
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
  }
};

// A 3x3 matrix by rows: the linear part (rotation and scale) of a frame, which a quaternion
// and a scale cannot hold once a non-uniform scale sits under a rotation.
struct Matrix3x3 {
  // The default is the identity, which Identity() relies on when it returns an empty initializer.
  float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

  static constexpr Matrix3x3 Identity() { return {}; }
  // The matrix that turns vectors as q * v does (the same expansion, so for any q).
  static Matrix3x3 Rotation(Quaternion q) {
    // q is deliberately not normalized, so that the matrix and q * v agree. For 90 degrees about
    // Y, yy and wy are 0.5 and the last column becomes (1, 0, 0): Forward turns to Right.
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Matrix3x3 r;
    r.m[0][0] = 1.0f - 2.0f * (yy + zz);
    r.m[0][1] = 2.0f * (xy - wz);
    r.m[0][2] = 2.0f * (xz + wy);
    r.m[1][0] = 2.0f * (xy + wz);
    r.m[1][1] = 1.0f - 2.0f * (xx + zz);
    r.m[1][2] = 2.0f * (yz - wx);
    r.m[2][0] = 2.0f * (xz - wy);
    r.m[2][1] = 2.0f * (yz + wx);
    r.m[2][2] = 1.0f - 2.0f * (xx + yy);
    return r;
  }
  Vector3 operator*(Vector3 v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
  }
  // As with quaternions, the right-hand matrix acts on a vector first.
  Matrix3x3 operator*(const Matrix3x3& b) const {
    Matrix3x3 r;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r.m[i][j] = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j];
    return r;
  }
  // For a pure rotation this is also the inverse; once scale is mixed in it is not.
  Matrix3x3 Transposed() const {
    Matrix3x3 r;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r.m[i][j] = m[j][i];
    return r;
  }
  // This matrix times diag(s): column j scaled by s[j].
  Matrix3x3 ScaledColumns(Vector3 s) const {
    Matrix3x3 r = *this;
    // Scaling columns applies s to a vector before this matrix does its work, while ScaledRows
    // applies it afterwards. The two differ as soon as the scale is uneven and the matrix rotates.
    for (auto& row : r.m) row[0] *= s.x, row[1] *= s.y, row[2] *= s.z;
    return r;
  }
  // diag(s) times this matrix: row i scaled by s[i].
  Matrix3x3 ScaledRows(Vector3 s) const {
    Matrix3x3 r = *this;
    for (int i = 0; i < 3; ++i)
      for (float& e : r.m[i]) e *= s[i];
    return r;
  }
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  // The four channels are blended independently, so colour is not weighted by alpha.
  static Color Lerp(Color x, Color y, float t) {
    t = Mathf::Clamp01(t);
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
  }
  // From "#rrggbb" or "#rrggbbaa"; anything else gives white.
  static Color FromHex(const char* hex);
};

inline Color Color::FromHex(const char* hex) {
  auto nib = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  if (!hex || hex[0] != '#') return White();
  int len = 0;
  while (hex[1 + len]) ++len;
  // Checking the length first guarantees that the digit pairs read below lie before the
  // terminator.
  if (len != 6 && len != 8) return White();
  // Alpha starts at 1, so the six-digit form is opaque.
  float ch[4] = {1, 1, 1, 1};
  for (int i = 0; i < len / 2; ++i) {
    // Pair i starts at 1 + 2i, after the '#': in "#ff8000" pair 1 is "80", which gives 128 / 255,
    // about 0.502. One bad digit discards the channels already read and gives white.
    int hi = nib(hex[1 + 2 * i]), lo = nib(hex[2 + 2 * i]);
    if (hi < 0 || lo < 0) return White();
    ch[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  return {ch[0], ch[1], ch[2], ch[3]};
}

}  // namespace rb

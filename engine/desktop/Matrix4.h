// A 4x4 float matrix in column-major order (as OpenGL reads it) with the transforms the
// renderer needs. Conventions follow platform/Math.h: left-handed, y up, cameras look along +z.
#pragma once

#include <array>
#include <cmath>

#include "platform/Math.h"

namespace rb {

// Points are column vectors: the translation sits in the last column, m[12] to m[14], and in A * B
// the right-hand matrix acts first. A default-constructed matrix is the identity, which the
// builders below rely on for the entries they leave alone.
struct Matrix4 {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  // Columns are stored one after another, so at(0, 3) is m[12].
  float& at(int row, int col) { return m[static_cast<std::size_t>(col * 4 + row)]; }
  float at(int row, int col) const { return m[static_cast<std::size_t>(col * 4 + row)]; }
  const float* data() const { return m.data(); }

  static Matrix4 Identity() { return {}; }

  Matrix4 operator*(const Matrix4& b) const {
    // The product is built in a separate matrix, so a = a * b reads only old values.
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += at(i, k) * b.at(k, j);
        r.at(i, j) = s;
      }
    return r;
  }
  Vector3 MultiplyPoint(Vector3 p) const {
    const float x = at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3);
    const float y = at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3);
    const float z = at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3);
    const float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
    // Affine matrices give w = 1 and the division changes nothing; with Perspective w is the view
    // depth. A point in the eye's plane has w near 0 and is returned undivided rather than as
    // infinities.
    return std::fabs(w) > 1e-12f ? Vector3{x / w, y / w, z / w} : Vector3{x, y, z};
  }

  // Translation, then rotation, then scale applied to a point: T * R * S.
  static Matrix4 TRS(Vector3 t, Quaternion q, Vector3 s) {
    // Each column is where one scaled axis ends up after the rotation, which gives R * S without a
    // matrix product. The bottom row stays 0, 0, 0, 1 from the default.
    const Vector3 cx = q * Vector3{s.x, 0, 0}, cy = q * Vector3{0, s.y, 0}, cz = q * Vector3{0, 0, s.z};
    Matrix4 r;
    r.at(0, 0) = cx.x, r.at(1, 0) = cx.y, r.at(2, 0) = cx.z;
    r.at(0, 1) = cy.x, r.at(1, 1) = cy.y, r.at(2, 1) = cy.z;
    r.at(0, 2) = cz.x, r.at(1, 2) = cz.y, r.at(2, 2) = cz.z;
    r.at(0, 3) = t.x, r.at(1, 3) = t.y, r.at(2, 3) = t.z;
    return r;
  }
  // World to the view of an eye at `position` turned by `rotation` (no scale).
  static Matrix4 View(Vector3 position, Quaternion rotation) {
    const Quaternion inv = Quaternion::Inverse(rotation);
    // The inverse of T * R is the inverse rotation applied after moving by -position, so the
    // offset itself has to be rotated. An unturned eye at (0, 0, -5) gets t = (0, 0, 5): the
    // world's origin is then 5 in front of it.
    const Vector3 t = inv * (-position);
    return TRS(t, inv, Vector3::One());
  }
  // Depth along +z in [near, far] maps to [-1, 1].
  static Matrix4 Perspective(float fovYDegrees, float aspect, float nearZ, float farZ) {
    const float f = 1.0f / std::tan(fovYDegrees * Mathf::Deg2Rad * 0.5f);
    Matrix4 r;
    // Clears the default identity; a 1 left at (3, 3) would be added to w.
    r.m.fill(0.0f);
    r.at(0, 0) = f / aspect;
    r.at(1, 1) = f;
    // With near 1 and far 3 these two entries are 2 and -3: depth 1 gives -1 / 1 = -1 and depth 3
    // gives 3 / 3 = 1. nearZ and farZ must differ, and nearZ must be above 0.
    r.at(2, 2) = (farZ + nearZ) / (farZ - nearZ);
    r.at(2, 3) = -2.0f * farZ * nearZ / (farZ - nearZ);
    // Copies view z into w, positive in front of the eye because cameras look along +z.
    r.at(3, 2) = 1.0f;
    return r;
  }
  // Maps each range linearly to [-1, 1] and keeps w at 1. For left 0 and right 800 the scale is
  // 0.0025 and the offset -1, so x = 800 lands on 1. The two ends of each range must differ.
  static Matrix4 Orthographic(float left, float right, float bottom, float top, float nearZ, float farZ) {
    Matrix4 r;
    r.at(0, 0) = 2.0f / (right - left);
    r.at(1, 1) = 2.0f / (top - bottom);
    r.at(2, 2) = 2.0f / (farZ - nearZ);
    r.at(0, 3) = -(right + left) / (right - left);
    r.at(1, 3) = -(top + bottom) / (top - bottom);
    r.at(2, 3) = -(farZ + nearZ) / (farZ - nearZ);
    return r;
  }
  // The general inverse (cofactors); the identity for a singular matrix.
  Matrix4 Inverse() const;
  // The upper 3x3's inverse transpose, column-major: turns object normals into world normals.
  std::array<float, 9> NormalMatrix() const;
};

inline Matrix4 Matrix4::Inverse() const {
  // The terms use flat indices. Inverting a transposed matrix gives the transposed inverse, so the
  // same formulas hold for row and column storage as long as input and output agree.
  const float* a = m.data();
  float inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] -
           a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] +
           a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] -
           a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] +
            a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
            a[8] * a[2] * a[5];
  // The first column of the matrix times the first row of the cofactor result gives the
  // determinant, reusing terms already computed.
  const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  // A zero scale on any axis ends up here. The caller gets the identity with no sign of failure,
  // so it must check beforehand if the difference matters.
  if (std::fabs(det) < 1e-20f) return Identity();
  Matrix4 r;
  for (int i = 0; i < 16; ++i) r.m[static_cast<std::size_t>(i)] = inv[i] / det;
  return r;
}

// Keeps normals perpendicular to their surface under uneven scale, where the plain matrix would
// tilt them. For scale (2, 1, 1) the cofactors are 1, 2, 2 and det is 2, giving the diagonal 0.5,
// 1, 1. Lengths change, so the transformed normals need normalizing.
inline std::array<float, 9> Matrix4::NormalMatrix() const {
  const float a = at(0, 0), b = at(0, 1), c = at(0, 2);
  const float d = at(1, 0), e = at(1, 1), f = at(1, 2);
  const float g = at(2, 0), h = at(2, 1), i = at(2, 2);
  // a to i are the 3x3 read row by row, and each capital is the signed cofactor of its lowercase
  // entry.
  const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const float D = -(b * i - c * h), E = a * i - c * g, F = -(a * h - b * g);
  const float G = b * f - c * e, H = -(a * f - c * d), I = a * e - b * d;
  const float det = a * A + b * B + c * C;
  // A flattened object has no inverse; the result is then all zeros instead of infinities, and
  // normals turned by it have zero length.
  const float s = std::fabs(det) > 1e-20f ? 1.0f / det : 0.0f;
  // The inverse is the adjugate (cofactors transposed) over det, so its transpose is the cofactor
  // matrix over det; written column by column.
  return {A * s, D * s, G * s, B * s, E * s, H * s, C * s, F * s, I * s};
}

}  // namespace rb

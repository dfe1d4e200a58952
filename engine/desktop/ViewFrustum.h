// What one camera can see, for leaving out of a frame what it cannot: the six planes of its
// view and projection, tested against world boxes, and the part of a light's square that the
// view can show (so the shadow pass draws only those texels).
#pragma once

#include <array>

#include "engine/desktop/Matrix4.h"
#include "platform/Math.h"

namespace rb {

class ViewFrustum {
 public:
  // An axis-aligned world box: its centre and half extents.
  struct Box {
    Vector3 centre, half;
  };
  // A rectangle in a projection's normalized coordinates (-1 to 1 on both axes); empty while
  // x0 > x1.
  struct Area {
    float x0 = 1.0f, y0 = 1.0f, x1 = -1.0f, y1 = -1.0f;
    bool empty() const { return x0 > x1 || y0 > y1; }
    void Extend(float x, float y);
    void Extend(const Area& a);
    Area Intersect(const Area& a) const;
  };

  ViewFrustum() = default;
  // From a camera's projection times view (clip space as GL takes it).
  explicit ViewFrustum(const Matrix4& viewProj);

  // False only when the box lies wholly outside one of the planes (near boxes at a corner may
  // pass: the test is cheap and errs toward drawing).
  bool Touches(const Box& box) const;

  // The normalized area of `light` (an orthographic projection, so affine) covered by what this
  // view shows between the heights yMin and yMax: the frustum cut by that slab of the world,
  // projected along the light. Everything the view shows at those heights lands inside it.
  Area LightArea(const Matrix4& light, float yMin, float yMax) const;

  // Where a box lands in an affine projection's x and y.
  static Area Project(const Matrix4& affine, const Box& box);
  // The world box of a unit mesh of half extents `localHalf` about its origin, placed by `model`.
  static Box Place(const Matrix4& model, Vector3 localHalf);

 private:
  std::array<std::array<float, 4>, 6> planes_{};  // a x + b y + c z + d >= 0 inside
  std::array<Vector3, 8> corners_{};              // bit 0: x, bit 1: y, bit 2: z (0 near)
};

}  // namespace rb

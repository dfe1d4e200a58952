/*
 * Turns a camera matrix into six planes and eight world corners once, at construction, and answers
 * culling questions from those alone. Boxes are tested against the planes, while the corners serve
 * to find the patch of a light's square that the view can show. The static helpers need no camera:
 * one makes a world box from a placed mesh, the other a rectangle from a box, which can then be
 * intersected with that patch.
 */
#include "engine/desktop/ViewFrustum.h"

#include <algorithm>
#include <cmath>

namespace rb {

void ViewFrustum::Area::Extend(float x, float y) {
  x0 = std::min(x0, x), x1 = std::max(x1, x);
  y0 = std::min(y0, y), y1 = std::max(y1, y);
}

void ViewFrustum::Area::Extend(const Area& a) {
  // An empty area still holds the corners (1, 1) and (-1, -1), and adding those would grow this
  // one to the whole square.
  if (a.empty()) return;
  Extend(a.x0, a.y0);
  Extend(a.x1, a.y1);
}

ViewFrustum::Area ViewFrustum::Area::Intersect(const Area& a) const {
  return {std::max(x0, a.x0), std::max(y0, a.y0), std::min(x1, a.x1), std::min(y1, a.y1)};
}

ViewFrustum::ViewFrustum(const Matrix4& m) {
  // Each plane is the last row plus or minus one of the others (clip space: -w <= x, y, z <= w).
  for (int axis = 0; axis < 3; ++axis)
    for (int side = 0; side < 2; ++side) {
      const float sign = side == 0 ? 1.0f : -1.0f;
      auto& p = planes_[static_cast<std::size_t>(axis * 2 + side)];
      // The planes are not normalised: Touches looks only at the sign of the result, which scale
      // does not change.
      for (int c = 0; c < 4; ++c) p[static_cast<std::size_t>(c)] = m.at(3, c) + sign * m.at(axis, c);
    }
  const Matrix4 inv = m.Inverse();
  // The bits of i pick the corner, so 5 (binary 101) is x = 1, y = -1, z = 1; kEdges in LightArea
  // relies on this numbering.
  for (int i = 0; i < 8; ++i)
    corners_[static_cast<std::size_t>(i)] =
        inv.MultiplyPoint({(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f});
}

bool ViewFrustum::Touches(const Box& b) const {
  for (const auto& p : planes_) {
    // How far the box extends along the plane's normal. For the plane x + 1 >= 0, a box centred at
    // x = -3 with half extent 1 gives -3 + 1 + 1 = -1, so it is outside.
    const float reach = std::fabs(p[0]) * b.half.x + std::fabs(p[1]) * b.half.y + std::fabs(p[2]) * b.half.z;
    if (p[0] * b.centre.x + p[1] * b.centre.y + p[2] * b.centre.z + p[3] + reach < 0.0f) return false;
  }
  return true;
}

ViewFrustum::Area ViewFrustum::LightArea(const Matrix4& light, float yMin, float yMax) const {
  // The frustum cut by the slab is convex; its corners are the frustum's corners inside the
  // slab and the points where the frustum's edges cross the slab's two faces.
  static constexpr int kEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                        {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  Area area;
  auto add = [&](Vector3 p) {
    const Vector3 l = light.MultiplyPoint(p);
    area.Extend(l.x, l.y);
  };
  for (const auto& e : kEdges) {
    const Vector3 a = corners_[static_cast<std::size_t>(e[0])], b = corners_[static_cast<std::size_t>(e[1])];
    float t0 = 0.0f, t1 = 1.0f;
    const float dy = b.y - a.y;
    // A level edge would divide by almost zero; it lies either wholly within the slab or wholly
    // out of it.
    if (std::fabs(dy) < 1e-9f) {
      if (a.y < yMin || a.y > yMax) continue;
    } else {
      float ta = (yMin - a.y) / dy, tb = (yMax - a.y) / dy;
      // A falling edge meets yMax first. From y = 10 to 0 with a slab of 0 to 2, ta = 1 and tb =
      // 0.8, so the part kept is 0.8 to 1.
      if (ta > tb) std::swap(ta, tb);
      t0 = std::max(t0, ta), t1 = std::min(t1, tb);
      if (t0 > t1) continue;
    }
    add(a + (b - a) * t0);
    add(a + (b - a) * t1);
  }
  return area;
}

ViewFrustum::Area ViewFrustum::Project(const Matrix4& m, const Box& b) {
  Area area;
  for (int row = 0; row < 2; ++row) {
    const float c = m.at(row, 0) * b.centre.x + m.at(row, 1) * b.centre.y + m.at(row, 2) * b.centre.z + m.at(row, 3);
    // Absolute values make the reach hold for whichever corner lies farthest, however the matrix
    // turns or mirrors the box.
    const float r =
        std::fabs(m.at(row, 0)) * b.half.x + std::fabs(m.at(row, 1)) * b.half.y + std::fabs(m.at(row, 2)) * b.half.z;
    (row == 0 ? area.x0 : area.y0) = c - r;
    (row == 0 ? area.x1 : area.y1) = c + r;
  }
  return area;
}

ViewFrustum::Box ViewFrustum::Place(const Matrix4& m, Vector3 h) {
  Box b;
  // The mesh is centred on its origin, so the translation column alone is the box's centre.
  b.centre = {m.at(0, 3), m.at(1, 3), m.at(2, 3)};
  float* out[3] = {&b.half.x, &b.half.y, &b.half.z};
  for (int row = 0; row < 3; ++row)
    *out[row] = std::fabs(m.at(row, 0)) * h.x + std::fabs(m.at(row, 1)) * h.y + std::fabs(m.at(row, 2)) * h.z;
  return b;
}

}  // namespace rb

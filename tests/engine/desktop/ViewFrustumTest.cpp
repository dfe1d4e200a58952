// What a camera can see: boxes in and out of its view, and the part of a light's square its
// view shows between two heights.
#include <gtest/gtest.h>

#include <array>

#include "engine/desktop/Matrix4.h"
#include "engine/desktop/ViewFrustum.h"

namespace rb {
namespace {

// A fight camera: 4.5 up and 7 back, looking down at the ring's centre.
Matrix4 FightCamera(float aspect = 16.0f / 9.0f) {
  const Vector3 eye{0, 4.5f, -7};
  return Matrix4::Perspective(60.0f, aspect, 0.3f, 200.0f) *
         Matrix4::View(eye, Quaternion::LookRotation(Vector3{0, 1, 0} - eye));
}

TEST(ViewFrustumTest, BoxesInViewTouchItAndBoxesOutsideDoNot) {
  const ViewFrustum view(FightCamera());
  const struct {
    ViewFrustum::Box box;
    bool touches;
    const char* what;
  } cases[] = {
      {{{0, 1, 0}, {0.3f, 1, 0.3f}}, true, "a fighter in the middle"},
      {{{0, 0, 0}, {20, 0, 20}}, true, "the floor, far wider than the view"},
      {{{0, 1, -12}, {0.5f, 0.5f, 0.5f}}, false, "behind the camera"},
      {{{-30, 1, 0}, {1, 1, 1}}, false, "far to the left"},
      {{{30, 1, 0}, {1, 1, 1}}, false, "far to the right"},
      {{{0, 30, 0}, {1, 1, 1}}, false, "high above the picture"},
      {{{0, 1, 300}, {1, 1, 1}}, false, "beyond the far plane"},
      {{{0, 4.5f, -7.2f}, {0.5f, 0.5f, 0.5f}}, true, "around the eye, through the near plane"},
  };
  for (const auto& c : cases) EXPECT_EQ(view.Touches(c.box), c.touches) << c.what;
}

// Every point the view shows between the heights lands inside the area it gives the light,
// and the area is no larger than it must be: a view that sees half the square gets about half.
TEST(ViewFrustumTest, TheLightAreaHoldsEverythingTheViewShowsBetweenTheHeights) {
  const Vector3 dir = Vector3{0.3f, -1.0f, 0.4f}.Normalized();
  const Quaternion rot = Quaternion::LookRotation(dir, Vector3::Up());
  const Vector3 centre{0, 0, 3};
  const Matrix4 light = Matrix4::Orthographic(-16, 16, -16, 16, 0, 120) * Matrix4::View(centre - dir * 60.0f, rot);
  for (const float aspect : {16.0f / 9.0f, 1.0f}) {
    SCOPED_TRACE(aspect);
    const Matrix4 camera = FightCamera(aspect);
    const ViewFrustum view(camera);
    const float yMin = 0.0f, yMax = 3.0f;
    const ViewFrustum::Area area = view.LightArea(light, yMin, yMax);
    ASSERT_FALSE(area.empty());
    const Matrix4 inverse = camera.Inverse();
    int inside = 0;
    for (int ix = 0; ix <= 20; ++ix)
      for (int iy = 0; iy <= 20; ++iy)
        for (int iz = 0; iz <= 40; ++iz) {
          const Vector3 ndc{-1.0f + 0.1f * static_cast<float>(ix), -1.0f + 0.1f * static_cast<float>(iy),
                            -1.0f + 0.05f * static_cast<float>(iz)};
          const Vector3 p = inverse.MultiplyPoint(ndc);
          if (p.y < yMin || p.y > yMax) continue;
          ++inside;
          const Vector3 l = light.MultiplyPoint(p);
          ASSERT_TRUE(l.x >= area.x0 - 1e-4f && l.x <= area.x1 + 1e-4f && l.y >= area.y0 - 1e-4f &&
                      l.y <= area.y1 + 1e-4f)
              << "a point seen at " << p.x << ", " << p.y << ", " << p.z;
        }
    EXPECT_GT(inside, 100) << "the samples reach the slab";
    const ViewFrustum::Area square = area.Intersect({-1, -1, 1, 1});
    EXPECT_LT((square.x1 - square.x0) * (square.y1 - square.y0), 0.85f * 4.0f) << "behind the camera is left out";
  }
}

TEST(ViewFrustumTest, APlacedBoxHoldsTheTurnedMesh) {
  // A unit box turned 45 degrees about y and stretched: its corners lie within the placed box,
  // which is no wider than the turned corners need.
  const Matrix4 model = Matrix4::TRS({1, 2, 3}, Quaternion::Euler({0, 45, 0}), {2, 1, 1});
  const ViewFrustum::Box b = ViewFrustum::Place(model, {0.5f, 0.5f, 0.5f});
  Vector3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
  for (int i = 0; i < 8; ++i) {
    const Vector3 c = model.MultiplyPoint({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
    lo = Vector3::Min(lo, c), hi = Vector3::Max(hi, c);
  }
  EXPECT_NEAR(b.centre.x - b.half.x, lo.x, 1e-4f);
  EXPECT_NEAR(b.centre.x + b.half.x, hi.x, 1e-4f);
  EXPECT_NEAR(b.centre.y - b.half.y, lo.y, 1e-4f);
  EXPECT_NEAR(b.centre.z + b.half.z, hi.z, 1e-4f);
}

}  // namespace
}  // namespace rb

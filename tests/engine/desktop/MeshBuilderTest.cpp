/*
 * Checks the generated meshes by geometry rather than against stored vertex lists. Closed shapes
 * are summed triangle by triangle into a volume and tested for winding, after Placed has stretched
 * the capsule as the shader would. The flat plane has no volume, so its winding is tested on its
 * own, and the normals of all five shapes are measured for length.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/desktop/MeshBuilder.h"

namespace rb {
namespace {

// Where the vertex shader puts a vertex for a capsule whose ends are pushed apart by halfSegment.
Vector3 Placed(const MeshVertex& v, float halfSegment) { return {v.px, v.py + v.side * halfSegment, v.pz}; }

TEST(MeshBuilderTest, ClosedShapesAreWoundOneWayAndHoldTheirVolume) {
  struct Case {
    MeshShape shape;
    float halfSegment;
    // Expected volumes follow from the sizes: a sphere of radius 1, a cylinder of radius 0.5 and
    // height 1, and a capsule that is the sphere plus a cylinder of length 2 * halfSegment.
    float volume;
    const char* name;
  } cases[] = {
      {MeshShape::Box, 0, 1.0f, "box"},
      {MeshShape::Sphere, 0, 4.0f / 3.0f * Mathf::PI, "sphere"},
      {MeshShape::Cylinder, 0, Mathf::PI * 0.25f, "cylinder"},
      {MeshShape::Capsule, 1.0f, 4.0f / 3.0f * Mathf::PI + Mathf::PI * 2.0f, "capsule"},
  };
  for (const Case& c : cases) {
    const MeshData d = MeshBuilder::Build(c.shape, 32);
    ASSERT_FALSE(d.indices.empty()) << c.name;
    ASSERT_EQ(d.indices.size() % 3, 0u) << c.name;
    double volume = 0.0;
    int outward = 0, inward = 0;
    for (std::size_t i = 0; i < d.indices.size(); i += 3) {
      ASSERT_LT(d.indices[i + 2], d.vertices.size()) << c.name;
      const Vector3 a = Placed(d.vertices[d.indices[i]], c.halfSegment);
      const Vector3 b = Placed(d.vertices[d.indices[i + 1]], c.halfSegment);
      const Vector3 cc = Placed(d.vertices[d.indices[i + 2]], c.halfSegment);
      // Signed volume of the tetrahedron from the origin to this triangle. With inward winding the
      // terms are negative, so the sum is too and is compared by magnitude.
      volume += Vector3::Dot(a, Vector3::Cross(b, cc)) / 6.0;
      // Counter-clockwise seen from outside, in left-handed axes, has the cross product pointing
      // in, toward the shape's centre (all these shapes are convex about the origin).
      const Vector3 n = Vector3::Cross(b - a, cc - a);
      (Vector3::Dot(n, (a + b + cc) / 3.0f) < 0.0f ? inward : outward)++;
    }
    // A triangle with no area has a zero cross product and is counted as outward, so it fails here
    // as well.
    EXPECT_EQ(outward, 0) << c.name << ": " << outward << " triangles face the wrong way";
    EXPECT_NEAR(std::fabs(volume), c.volume, c.volume * 0.02) << c.name;
  }
}

TEST(MeshBuilderTest, PlaneFacesUpAndNormalsAreUnitLength) {
  const MeshData plane = MeshBuilder::Build(MeshShape::Plane);
  ASSERT_EQ(plane.indices.size(), 6u);
  for (std::size_t i = 0; i < plane.indices.size(); i += 3) {
    const auto& v = plane.vertices;
    const Vector3 a{v[plane.indices[i]].px, 0, v[plane.indices[i]].pz};
    const Vector3 b{v[plane.indices[i + 1]].px, 0, v[plane.indices[i + 1]].pz};
    const Vector3 c{v[plane.indices[i + 2]].px, 0, v[plane.indices[i + 2]].pz};
    EXPECT_LT(Vector3::Cross(b - a, c - a).y, 0.0f) << "seen from above it winds counter-clockwise";
  }
  for (MeshShape s : {MeshShape::Box, MeshShape::Sphere, MeshShape::Capsule, MeshShape::Cylinder, MeshShape::Plane})
    for (const MeshVertex& v : MeshBuilder::Build(s).vertices)
      EXPECT_NEAR(std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz), 1.0f, 1e-4f);
}

}  // namespace
}  // namespace rb

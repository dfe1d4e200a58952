/*
 * Generates unit meshes as vertex and index lists. Build picks a shape builder, which appends
 * vertices through Add and joins them into triangles through Grid or, for the cylinder's caps, a
 * fan. The builders pay no heed to triangle direction: FixWinding runs last over the finished mesh
 * and turns triangles to agree with their vertex normals, so a builder must supply outward
 * normals. Indices count from the start of the one vertex list, which is why each part notes the
 * list's size before adding to it.
 */
#include "engine/desktop/MeshBuilder.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace rb {

namespace {

void Add(MeshData& d, Vector3 p, Vector3 n, float side = 0.0f) {
  d.vertices.push_back({p.x, p.y, p.z, n.x, n.y, n.z, side});
}

Vector3 Pos(const MeshVertex& v) { return {v.px, v.py, v.pz}; }

// A quad grid of (rows + 1) x (cols + 1) vertices already added from `first`, row by row.
void Grid(MeshData& d, std::uint32_t first, int rows, int cols) {
  // A row has one more vertex than it has quads. With `first` 0 and a single quad the stride is 2,
  // so a = 0, b = 1, e = 2, f = 3 and the triangles are 0-2-1 and 1-2-3.
  const std::uint32_t stride = static_cast<std::uint32_t>(cols) + 1;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const std::uint32_t a = first + static_cast<std::uint32_t>(r) * stride + static_cast<std::uint32_t>(c);
      const std::uint32_t b = a + 1, e = a + stride, f = e + 1;
      d.indices.insert(d.indices.end(), {a, e, b, b, e, f});
    }
}

// Winding is fixed after the fact: with left-handed axes a triangle seen counter-clockwise from
// outside has (b - a) x (c - a) pointing inward, against its normal. Degenerate ones are dropped.
void FixWinding(MeshData& d) {
  std::vector<std::uint32_t> kept;
  kept.reserve(d.indices.size());
  for (std::size_t i = 0; i + 2 < d.indices.size(); i += 3) {
    std::uint32_t a = d.indices[i], b = d.indices[i + 1], c = d.indices[i + 2];
    const MeshVertex &va = d.vertices[a], &vb = d.vertices[b], &vc = d.vertices[c];
    // Capsule ends are apart when drawn: judge them where they will be.
    auto placed = [](const MeshVertex& v) { return Pos(v) + Vector3{0, v.side, 0}; };
    // The two rings of a capsule's straight band share their positions and differ only in `side`.
    // Without the shift their triangles would have no area and be dropped below, leaving a gap
    // between the caps.
    const Vector3 cross = Vector3::Cross(placed(vb) - placed(va), placed(vc) - placed(va));
    // Catches the triangles at a sphere's poles, where a whole ring falls on one point and half of
    // each quad collapses.
    if (cross.SqrMagnitude() < 1e-12f) continue;
    const Vector3 n{va.nx + vb.nx + vc.nx, va.ny + vb.ny + vc.ny, va.nz + vb.nz + vc.nz};
    if (Vector3::Dot(cross, n) > 0.0f) std::swap(b, c);
    kept.insert(kept.end(), {a, b, c});
  }
  d.indices.swap(kept);
}

void BuildBox(MeshData& d) {
  const Vector3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Vector3& n : normals) {
    // Two axes spanning the face.
    const Vector3 u = std::fabs(n.y) > 0.5f ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
    // n and u are perpendicular unit vectors, so v is a unit vector too and the face is 1 by 1.
    // Faces do not share vertices, because a corner needs a different normal on each face it
    // touches.
    const Vector3 v = Vector3::Cross(n, u);
    const std::uint32_t first = static_cast<std::uint32_t>(d.vertices.size());
    for (int r = 0; r <= 1; ++r)
      for (int c = 0; c <= 1; ++c)
        Add(d, n * 0.5f + u * (static_cast<float>(r) - 0.5f) + v * (static_cast<float>(c) - 0.5f), n);
    Grid(d, first, 1, 1);
  }
}

// Rings of latitude from the pole at +y (lat 0) to the one at -y; `side` splits the capsule.
void BuildSphere(MeshData& d, int segments, bool capsule) {
  // 7 segments give 6 rings and a `half` of 3.
  const int rings = segments / 2 * 2;  // even, so the equator is a ring
  const int half = rings / 2;
  auto ring = [&](int lat, float side) {
    const float theta = static_cast<float>(lat) / static_cast<float>(rings) * Mathf::PI;
    // The last column repeats the first one a full turn later, so Grid can close the seam without
    // wrapping its indices.
    for (int s = 0; s <= segments; ++s) {
      const float phi = static_cast<float>(s) / static_cast<float>(segments) * 2.0f * Mathf::PI;
      const Vector3 p{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
      Add(d, p, p, side);
    }
  };
  if (!capsule) {
    const std::uint32_t first = static_cast<std::uint32_t>(d.vertices.size());
    for (int lat = 0; lat <= rings; ++lat) ring(lat, 0.0f);
    Grid(d, first, rings, segments);
    return;
  }
  // Top cap, the straight band (equator twice, one per end), bottom cap.
  std::uint32_t first = static_cast<std::uint32_t>(d.vertices.size());
  for (int lat = 0; lat <= half; ++lat) ring(lat, 1.0f);
  Grid(d, first, half, segments);
  // Taking `first` again starts a separate grid; one grid over all the rings would also join the
  // cap's last ring to the band's first.
  first = static_cast<std::uint32_t>(d.vertices.size());
  ring(half, 1.0f);
  ring(half, -1.0f);
  Grid(d, first, 1, segments);
  first = static_cast<std::uint32_t>(d.vertices.size());
  for (int lat = half; lat <= rings; ++lat) ring(lat, -1.0f);
  Grid(d, first, half, segments);
}

void BuildCylinder(MeshData& d, int segments) {
  const std::uint32_t wall = static_cast<std::uint32_t>(d.vertices.size());
  for (int r = 0; r <= 1; ++r)
    for (int s = 0; s <= segments; ++s) {
      const float phi = static_cast<float>(s) / static_cast<float>(segments) * 2.0f * Mathf::PI;
      const Vector3 n{std::cos(phi), 0, std::sin(phi)};
      Add(d, Vector3{n.x * 0.5f, r == 0 ? 0.5f : -0.5f, n.z * 0.5f}, n);
    }
  Grid(d, wall, 1, segments);
  // The caps repeat the rim's positions with vertical normals, which keeps the edge between wall
  // and cap sharp.
  for (float y : {0.5f, -0.5f}) {
    const Vector3 n{0, y > 0 ? 1.0f : -1.0f, 0};
    const std::uint32_t centre = static_cast<std::uint32_t>(d.vertices.size());
    Add(d, {0, y, 0}, n);
    for (int s = 0; s <= segments; ++s) {
      const float phi = static_cast<float>(s) / static_cast<float>(segments) * 2.0f * Mathf::PI;
      Add(d, {std::cos(phi) * 0.5f, y, std::sin(phi) * 0.5f}, n);
    }
    // The rim follows the centre and has segments + 1 vertices, so centre + 2 + s still exists for
    // the last s.
    for (int s = 0; s < segments; ++s)
      d.indices.insert(d.indices.end(), {centre, centre + 1 + static_cast<std::uint32_t>(s),
                                         centre + 2 + static_cast<std::uint32_t>(s)});
  }
}

void BuildPlane(MeshData& d) {
  const std::uint32_t first = static_cast<std::uint32_t>(d.vertices.size());
  for (int r = 0; r <= 1; ++r)
    for (int c = 0; c <= 1; ++c) Add(d, {static_cast<float>(c) - 0.5f, 0, static_cast<float>(r) - 0.5f}, {0, 1, 0});
  Grid(d, first, 1, 1);
}

}  // namespace

MeshData MeshBuilder::Build(MeshShape shape, int segments) {
  segments = std::max(segments, 6);
  MeshData d;
  switch (shape) {
    case MeshShape::Box:
      BuildBox(d);
      break;
    case MeshShape::Sphere:
      BuildSphere(d, segments, false);
      break;
    case MeshShape::Capsule:
      BuildSphere(d, segments, true);
      break;
    case MeshShape::Cylinder:
      BuildCylinder(d, segments);
      break;
    case MeshShape::Plane:
      BuildPlane(d);
      break;
  }
  FixWinding(d);
  return d;
}

}  // namespace rb

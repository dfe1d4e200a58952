// The unit meshes MeshRenderer's shapes are drawn with, built once at start-up. The renderer
// sizes them per object: box edges, sphere and capsule radius, cylinder diameter and height,
// plane width and depth (see platform/Render.h). A capsule keeps round ends at any height: its
// vertices carry which end they belong to (`side`), and the vertex shader moves each end out by
// half the straight part.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Render.h"

namespace rb {

struct MeshVertex {
  float px, py, pz;
  float nx, ny, nz;
  float side;  // capsule end: +1 top, -1 bottom, 0 elsewhere
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;  // triangles, counter-clockwise seen from outside
};

struct MeshBuilder {
  // Box: edges of 1. Sphere and capsule: radius 1 (the capsule's ends meet at y = 0 until the
  // shader parts them). Cylinder: diameter 1, height 1. Plane: 1 by 1 in x and z, facing +y.
  static MeshData Build(MeshShape shape, int segments = 24);
};

}  // namespace rb

// Where the sparks of a ParticleBurst are at its current age: a pure function of the burst's
// settings, its start and its play count, so a drawn frame never changes the scene and the same
// moment always looks the same.
#pragma once

#include "platform/Render.h"

namespace rb {

struct Spark {
  Vector3 position;
  float size = 0.0f;  // diameter
  Color color;
};

struct Sparks {
  // Spark `index` (0 .. count - 1) of the running burst; false once that spark has died or when
  // the burst is not running. Index -1 is the flash ball, when the burst has one.
  static bool At(const ParticleBurst& burst, int index, Spark& out);
};

}  // namespace rb

// Paints the game's icon with our own code: two ragdoll fighters trading a punch on a rounded
// tile. RGBA rows, top row first, any size.
#pragma once

#include <cstdint>
#include <vector>

namespace rb {

struct IconPainter {
  static std::vector<std::uint8_t> Paint(int size);
};

}  // namespace rb

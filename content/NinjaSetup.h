// The ninja fight's authored values and arenas, read from assets/ninja.json.
#pragma once

#include <filesystem>
#include <vector>

#include "content/NinjaArenaBuilder.h"
#include "content/NinjaFighter.h"

namespace rb {

struct NinjaSetup {
  NinjaValues values;
  std::vector<NinjaArenaDefinition> arenas;

  // A missing or malformed file gives one error line and the built-in values and arena.
  static NinjaSetup Load(const std::filesystem::path& file);
};

}  // namespace rb

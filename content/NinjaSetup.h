// The ninja fight's authored values and arenas, read from assets/ninja.json.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "content/NinjaArenaBuilder.h"
#include "content/NinjaFighter.h"
#include "platform/Json.h"

namespace rb {

struct NinjaSetup {
  NinjaValues values;
  std::vector<NinjaArenaDefinition> arenas;

  // A missing or malformed file gives one error line and Defaults().
  static NinjaSetup Load(const std::filesystem::path& file);
  static std::optional<NinjaSetup> FromJson(const json::Value& document, std::string* error);
  // The shipped ninja.json, as built into the game.
  static NinjaSetup Defaults();
};

}  // namespace rb

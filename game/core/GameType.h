// The mode rule of the game: `all` alternates ragdoll fights and pose fights in pairs of levels;
// the other three fix the mode of every level.
#pragma once

#include <optional>
#include <string_view>

namespace rb {

enum class GameType : int { all = 0, ragdoll = 1, angle = 2, ninja = 3 };

// The lower-case name, as the command line and the autoplay report write it.
constexpr std::string_view GameTypeName(GameType type) {
  switch (type) {
    case GameType::all:
      return "all";
    case GameType::ragdoll:
      return "ragdoll";
    case GameType::angle:
      return "angle";
    case GameType::ninja:
      return "ninja";
  }
  return "ragdoll";
}

constexpr std::optional<GameType> GameTypeFromName(std::string_view name) {
  for (GameType t : {GameType::all, GameType::ragdoll, GameType::angle, GameType::ninja})
    if (GameTypeName(t) == name) return t;
  return std::nullopt;
}

}  // namespace rb

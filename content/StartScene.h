// Builds the start scene: the long-lived controllers (audio, adverts, remote configuration,
// the clock, reminders, time scale) and, from there, the game.
#pragma once

#include <filesystem>
#include <optional>

#include "game/core/GameType.h"

namespace rb {

class Scene;

struct StartOptions {
  // Overrides the authored mode rule of the game (`--mode`).
  std::optional<GameType> mode;
  // A bot plays through the UI (`--autoplay`) and ends the run after `fights` fights.
  bool autoplay = false;
  int fights = 20;
  // Where the synthesized sounds are kept between runs; empty: made at every start.
  std::filesystem::path soundCache;
};

struct StartScene {
  static void Build(Scene& scene, const StartOptions& options);
};

}  // namespace rb

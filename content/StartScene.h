// Builds the start scene: the long-lived controllers (audio, adverts, remote configuration,
// the clock, reminders, time scale) and, from there, the game.
#pragma once

namespace rb {

class Scene;

struct StartOptions {};

struct StartScene {
  static void Build(Scene& scene, const StartOptions& options);
};

}  // namespace rb

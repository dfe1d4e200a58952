// Builds the game into the start scene: the fight camera rig, the arenas with their obstacles
// and gun pick-ups, the fighter roster, the UI, and the game manager that ties them together
// and builds the first level once started.
//
// Ownership: everything built belongs to the scene.
#pragma once

#include <filesystem>

namespace rb {

class Scene;
class GameManager;
struct StartOptions;

struct GameSetup {
  // Reads fighters.json, arenas.json and guns.json from `assetsDir` (each falls back to the
  // shipped file, built into the game, with an error line). Returns the game manager, valid for this call.
  static GameManager* Build(Scene& scene, const StartOptions& options, const std::filesystem::path& assetsDir);
};

}  // namespace rb

// The arenas of the ragdoll fight, built from assets/arenas.json. Each arena has its own root
// (floor, sky, sun, scenery, the two spawn points), its own look of the fence and of every
// hurdle, and its own places for the gun pick-ups.
//
// The level set-up knows one fence, one list of hurdles and one set of pick-ups for all arenas,
// so those are shared slots: "Fence" and "Hurdles/Hurdle<n>" hold one variant per arena, and
// the pick-ups stand under "Guns". An ArenaLayout on each arena root shows that arena's
// variants and moves the pick-ups into place whenever the arena is switched on. Arena roots
// share the world origin; only one is active at a time.
//
// The file describes an arena with its fight line along x (the player on the -x side). The
// fighters' turn-around rule tells the two sides apart along world z, so everything built here
// (arenas, fence, hurdles, pick-up places) stands turned by FightLine(): in the world the
// player starts on the -z side facing +z, the opponent on the +z side facing -z.
//
// Ownership: every object built belongs to the scene; ArenaSet only refers to them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "content/GunTemplates.h"
#include "content/MeshPart.h"
#include "game/core/EnvironmentData.h"
#include "game/ragdoll/CharacterGuns.h"
#include "platform/Engine.h"
#include "platform/Json.h"

namespace rb {

// Positions and turns below are in the arena's own axes (see FightLine()).
struct SpawnDefinition {
  Vector3 position;
  float yaw = 0.0f;  // degrees about up; 0 faces the arena's +z
};

// An obstacle that hurts the fighter part it touches: one solid part plus scenery on it.
struct HurdleDefinition {
  std::string name = "Hurdle";
  float damage = 3.0f;
  bool getOpp = false;
  MeshPart body;
  std::vector<MeshPart> decor;  // children of the body, no colliders of their own
};

struct FenceDefinition {
  float damage = 1.0f;
  bool getOpp = false;
  std::vector<MeshPart> segments;  // solid, each an obstacle
  std::vector<MeshPart> decor;
};

struct ArenaDefinition {
  std::string name = "Arena";
  Color skyTop{0.35f, 0.55f, 0.85f, 1}, skyHorizon{0.8f, 0.85f, 0.9f, 1}, skyGround{0.3f, 0.3f, 0.3f, 1};
  float fogStart = 40.0f, fogEnd = 120.0f;
  Vector3 sunRotation{50, -30, 0};
  Color sunColor = Color::White();
  float sunIntensity = 1.0f;
  Color ambient{0.35f, 0.38f, 0.45f, 1};
  MeshPart floor;
  SpawnDefinition player{{-4, 0, 0}, 90}, opponent{{4, 0, 0}, -90};
  std::vector<MeshPart> decor;
  FenceDefinition fence;
  std::vector<HurdleDefinition> hurdles;
  Vector3 playerPickup{-1.5f, 0, 0}, opponentPickup{1.5f, 0, 0};
};

// What the game manager's arena, obstacle and gun fields take (same names as there).
struct ArenaSet {
  Ref<GameObject> environments;  // parent of every arena root
  std::vector<EnvironmentData> environmentData;
  Ref<GameObject> fence;
  std::vector<Ref<GameObject>> hurdles;
  Ref<GameObject> guns;  // parent of every pick-up
  std::vector<CharacterGuns> playerGuns;
  std::vector<CharacterGuns> opponentGuns;
};

class ArenaBuilder {
 public:
  // Turns the arena's own axes into the world's: its fight line (x) onto the world z axis, the
  // player's -x side onto -z. Whatever is set up around the fight in arena terms (the camera's
  // side view) turns by it too.
  static constexpr float kFightLineYaw = -90.0f;
  static Quaternion FightLine() { return Quaternion::Euler(0.0f, kFightLineYaw, 0.0f); }

  // Reads the arenas; a missing or malformed file gives one error line and Defaults().
  static std::vector<ArenaDefinition> Load(const std::filesystem::path& file);
  static std::optional<std::vector<ArenaDefinition>> FromJson(const json::Value& document, std::string* error);
  // The shipped arenas.json, as built into the game.
  static std::vector<ArenaDefinition> Defaults();

  // Builds every arena, the shared obstacle slots and one pick-up per gun and side, all turned
  // by FightLine(). The first arena is left active, the fence slot active, hurdles, pick-ups and
  // their parent inactive.
  static ArenaSet Build(Scene& scene, const std::vector<ArenaDefinition>& arenas, const GunCatalogue& guns);
};

}  // namespace rb

// The arenas of the ninja fight, built from the "arenas" list of assets/ninja.json: each with its
// own sky, sun, floor and scenery, the player's spawn point, one to three opponent spawn points
// (each either [x, y, z] or {"at": [x, y, z], "health": share, "damage": share, "pace": share}),
// its breakable crates and how near the camera comes ("camera": {"nearest": m, "farthest": m}). They stand apart from
// the fist-fight arenas (kOrigin), with the fight along the world x axis, seen side-on from -z.
//
// Ownership: every object built belongs to the scene.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "content/MeshPart.h"
#include "game/ninja/NinjaEnvironments.h"
#include "platform/Engine.h"
#include "platform/Json.h"

namespace rb {

struct CrateDefinition {
  Vector3 position;  // of the crate's bottom centre
  Vector3 size{0.8f, 0.8f, 0.8f};
  Color color{0.62f, 0.44f, 0.22f, 1.0f};
};

struct NinjaArenaDefinition {
  std::string name = "NinjaArena";
  Color skyTop{0.35f, 0.55f, 0.85f, 1}, skyHorizon{0.8f, 0.85f, 0.9f, 1}, skyGround{0.3f, 0.3f, 0.3f, 1};
  float fogStart = 30.0f, fogEnd = 90.0f;
  Vector3 sunRotation{45, -30, 0};
  Color sunColor = Color::White();
  float sunIntensity = 1.0f;
  Color ambient{0.35f, 0.38f, 0.45f, 1};
  MeshPart floor;
  std::vector<MeshPart> decor;
  Vector3 player{-4, 0, 0};
  std::vector<Vector3> opponents{{3, 0, 0}};
  // Of the opponent at the spawn point of the same index; missing ones are as their designs.
  std::vector<NinjaOppStrength> strengths;
  Vector2 cameraDistance{6.0f, 16.0f};  // nearest and farthest the side-on camera stands
  std::vector<CrateDefinition> crates;
};

class NinjaArenaBuilder {
 public:
  static constexpr Vector3 kOrigin{0.0f, 0.0f, 60.0f};

  static std::vector<NinjaArenaDefinition> Load(const std::filesystem::path& file);
  static std::optional<std::vector<NinjaArenaDefinition>> FromJson(const json::Value& document, std::string* error);
  // The arenas of the shipped ninja.json, as built into the game.
  static std::vector<NinjaArenaDefinition> Defaults();

  // Builds every arena under one inactive container "NinjaEnvironments", each arena inactive.
  static std::vector<NinjaEnvironments> Build(Scene& scene, const std::vector<NinjaArenaDefinition>& arenas);
  // One breakable crate under `parent`: a solid box, its pieces kinematic inside it.
  static GameObject& BuildCrate(Transform& parent, const CrateDefinition& crate);
};

}  // namespace rb

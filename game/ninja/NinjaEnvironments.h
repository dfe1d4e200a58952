// The authored data of the ninja fight: its arenas with their spawn points, and the ninja
// entries of each fighter design. The game manager holds the arenas; the scene owns what the
// references name.
#pragma once

#include <vector>

#include "platform/Engine.h"

namespace rb {

enum class NinjaOppType : int { simple = 0, canHoldSword = 1, canHoldShootingWeapon = 2 };

// How the opponent placed at a spawn point compares with its design, authored per arena so a
// crowd can be made of weaker fighters and the first fight of gentle ones: shares of the design's
// health and blade damage, and its pace (walking speed and the sword's rhythm).
struct NinjaOppStrength {
  float health = 1.0f;
  float damage = 1.0f;
  float pace = 1.0f;
};

struct NinjaOpp {
  Ref<Transform> enemySpawnPoint;
  NinjaOppType oppType = NinjaOppType::simple;
  NinjaOppStrength strength;
};

struct NinjaEnvironments {
  Ref<GameObject> env;  // the arena's root; its parent is the container of every ninja arena
  Ref<Transform> playerSpawnPoint;
  std::vector<NinjaOpp> ninjaOpps;
  // The stretch of floor along the picture's plane (world x, min and max) that fighters may
  // stand on: the arenas float in the sky, and a fighter past the edge would walk on air.
  Vector2 floorX{-1e6f, 1e6f};
  // How near and how far the side-on camera may stand while framing the fight (nearest, farthest).
  Vector2 cameraDistance{6.0f, 16.0f};
};

}  // namespace rb

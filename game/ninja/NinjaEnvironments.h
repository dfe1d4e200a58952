// The authored data of the ninja fight: its arenas with their spawn points, and the ninja
// entries of each fighter design. The game manager holds the arenas; the scene owns what the
// references name.
#pragma once

#include <vector>

#include "platform/Engine.h"

namespace rb {

enum class NinjaOppType : int { simple = 0, canHoldSword = 1, canHoldShootingWeapon = 2 };

struct NinjaOpp {
  Ref<Transform> enemySpawnPoint;
  NinjaOppType oppType = NinjaOppType::simple;
};

struct NinjaEnvironments {
  Ref<GameObject> env;  // the arena's root; its parent is the container of every ninja arena
  Ref<Transform> playerSpawnPoint;
  std::vector<NinjaOpp> ninjaOpps;
  // The stretch of floor along the picture's plane (world x, min and max) that fighters may
  // stand on: the arenas float in the sky, and a fighter past the edge would walk on air.
  Vector2 floorX{-1e6f, 1e6f};
};

}  // namespace rb

// What a fighter's gun shoots and how often: the inactive bullet it copies for every shot and
// the interval between shots (half of waitForShoot, in game seconds).
#pragma once

#include "game/ragdoll/GunType.h"
#include "platform/Engine.h"

namespace rb {

struct GunProperties {
  GunType gunType = GunType::none;  // descriptive only; the firing code does not read it
  Ref<GameObject> bullet;           // inactive template standing under the gun
  float waitForShoot = 2.0f;
};

}  // namespace rb

// One gun entry: a kind and the scene object that stands for it. The game manager keeps one per
// arena pick-up and side; a fighter keeps one per gun it can hold (inactive until picked up).
#pragma once

#include "game/ragdoll/GunType.h"
#include "platform/Engine.h"

namespace rb {

struct CharacterGuns {
  GunType gunType = GunType::none;
  Ref<GameObject> mygun;
};

}  // namespace rb

// The record of one striking or struck part of a ninja fighter, and the unit of every blade
// hit: whose part it is, on which side, whether it strikes, and the damage it deals.
#pragma once

#include "platform/Engine.h"

namespace rb {

class NinjaExtension;

struct NingaObjInfo {
  Ref<NinjaExtension> myHealthInfo;  // the owning fighter
  bool isPlayer = false;
  bool hitter = false;  // a blade or other striking part
  float damage = 0.0f;
};

}  // namespace rb

// The record of one striking or struck part, and the unit of every hit: whose part it is, on
// which side, whether it strikes, and the base damage it deals when it does.
#pragma once

#include "platform/Engine.h"

namespace rb {

class CharacterExtension;

struct ObjectInformation {
  Ref<CharacterExtension> myHealthInfo;  // the owning fighter; empty on obstacles and bullets
  bool isPlayer = false;
  bool hitter = false;
  float damage = 0.0f;
};

}  // namespace rb

// One sword a ninja fighter can show: its kind and the scene object that stands for it.
#pragma once

#include "game/ninja/SwordType.h"
#include "platform/Engine.h"

namespace rb {

struct CharacterSwords {
  SwordType swordType = SwordType::none;
  Ref<GameObject> mySword;
};

}  // namespace rb

// Keeps a weapon pointed at a target (its forward axis at the target, world up as up).
#pragma once

#include "platform/Engine.h"

namespace rb {

class WeaponLookAt : public Component {
 public:
  bool canLook = false;
  Ref<Transform> target;

  void Update() override;
};

}  // namespace rb

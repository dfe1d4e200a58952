// A gun held by a fighter. It stays inactive on the fighter until a pick-up gives it; from its
// first activation it fires copies of its bullet for as long as it stays active. There is no
// ammunition and no aiming here: the bullet flies to its own aim point.
#pragma once

#include "game/ragdoll/GunProperties.h"
#include "platform/Engine.h"
#include "platform/Sequence.h"

namespace rb {

class GunHandler : public Component {
 public:
  GunProperties properties;

  void Start() override;

 private:
  Sequence ShootBullet();
};

}  // namespace rb

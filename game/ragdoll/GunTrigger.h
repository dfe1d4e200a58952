// A gun pick-up in the arena. The first fighter body part that enters its volume gives that
// fighter its own gun of this kind, unless the fighter already holds one; the pick-up then
// disappears until the level set-up shows it again.
#pragma once

#include "game/ragdoll/GunType.h"
#include "platform/Physics.h"

namespace rb {

class GunTrigger : public Component {
 public:
  GunType gunType = GunType::none;

  void OnTriggerEnter(Collider& other) override;
};

}  // namespace rb

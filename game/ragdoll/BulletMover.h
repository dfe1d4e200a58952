// Flies a bullet from where it was fired to the place its aim point had at that moment, then
// gives it back to the gun that fired it (or removes it, without one). Hits along the way are
// BulletControll's business; the flight does not stop.
#pragma once

#include "game/ragdoll/GunHandler.h"
#include "platform/Engine.h"

namespace rb {

class BulletMover : public Component {
 public:
  Ref<Transform> traget;
  float time = 1.0f;  // flight time, game seconds
  Ref<GunHandler> gun;  // keeps the bullet for its next shot

  void OnEnable() override;
};

}  // namespace rb

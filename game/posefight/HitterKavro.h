// A contact volume of a pose-fight fighter (a trigger that follows a bone or the weapon). The
// first striking volume of one fighter that enters a strikable volume of the other, after the
// player has confirmed the pose, decides the bout; every later contact is ignored.
#pragma once

#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/Render.h"

namespace rb {

class HitterKavro : public Component {
 public:
  bool isPlayer = false;
  // A striking part (the weapon, the feet); false for the body parts that can be struck.
  bool hitter = false;
  // Shown where a decisive strike of this volume lands (optional).
  Ref<ParticleBurst> hitEffect;

  // The contact rule with another collider; true when it decided the bout.
  bool Decide(Collider& other);

  void OnTriggerEnter(Collider& other) override { Decide(other); }
};

}  // namespace rb

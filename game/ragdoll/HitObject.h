// The hit part on every body part of a fist-fight fighter. Damage comes only from contacts: a
// striking part (fist, foot) meeting a non-striking part of the other fighter while the fight
// runs and no reaction holds the lock is one hit on that fighter, and starts the struck part's
// reaction. Both parties of a contact are told; only the striking one acts.
#pragma once

#include "game/ragdoll/ObjectInformation.h"
#include "platform/Physics.h"

namespace rb {

class HitObject : public Component {
 public:
  ObjectInformation myInfo;

  void OnCollisionEnter(const Collision& collision) override;
  void OnTriggerEnter(Collider& other) override;

 private:
  void Touched(GameObject* touched);
};

}  // namespace rb

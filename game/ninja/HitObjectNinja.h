// The hit part on every part of a ninja fighter that can strike or be struck. A striking part
// (a blade) touching a struck part of the other side while the fight runs starts one hit on
// that fighter, unless it is already reacting to one; a blade passing through an opponent (a
// trigger entry) also cuts one of its limbs. Blade against blade never counts.
#pragma once

#include "game/ninja/NingaObjInfo.h"
#include "platform/Physics.h"

namespace rb {

class HitObjectNinja : public Component {
 public:
  NingaObjInfo myInfo;

  void OnCollisionEnter(const Collision& collision) override;
  void OnTriggerEnter(Collider& other) override;

  // The live hit part a touched collider belongs to: on the collider's object, else on its body's.
  static HitObjectNinja* Of(Collider* collider);

 private:
  void Touched(HitObjectNinja* other, bool trigger);
};

}  // namespace rb

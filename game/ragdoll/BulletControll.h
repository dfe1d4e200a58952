// The hurting part of a bullet: any fighter body part it touches takes one hit, counted for the
// side opposite to the struck part, so a shot that passes through its own shooter hurts the
// shooter. The bullet keeps flying after a hit (BulletMover removes it at the end).
#pragma once

#include "game/ragdoll/ObjectInformation.h"
#include "platform/Physics.h"

namespace rb {

class BulletControll : public Component {
 public:
  ObjectInformation myInfo;                   // damage authored; isPlayer rewritten on every counted contact
  Ref<ConfigurableJoint> configurableJoints;  // the joint struck last

  void OnCollisionEnter(const Collision& collision) override;
  void OnTriggerEnter(Collider& other) override;

 private:
  void Touched(GameObject* touched);
};

}  // namespace rb

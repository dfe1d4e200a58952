// Sits on each IK effector of a posable fighter that a control circle can grab: while the
// effector is held it copies the drag proxy's position every frame, so the solver pulls the
// joint after the pointer.
#pragma once

#include "platform/Engine.h"
#include "platform/Physics.h"

namespace rb {

class AssociateCollider : public Component {
 public:
  bool isInHold = false;
  // The effector's collider, if it has one (taken from this object at authoring time).
  Ref<Collider> myColider;
  bool followObj = false;
  Ref<Transform> ObjToFollow;
  // On a hand's effector: its elbow's effector. While following, the hand's effector turns to
  // stay in line from it (its -y along elbow to hand), so that what the hand holds points on
  // from the forearm the player is posing, as it does in an authored pose.
  Ref<Transform> alignFrom;

  // Follow `t` (none: stop following, staying where the last copy put the effector).
  void Setthis(bool ih, Transform* t);
  void SetCollider(bool v);
  // Authoring step: fills an empty myColider with the collider on this object.
  void OnValidate();

  void Update() override;
};

}  // namespace rb

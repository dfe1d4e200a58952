// One control circle of the pose fight: a ring on the screen-space canvas that sits over a joint
// of the player's fighter and follows it as the body moves. Pressing it hands the joint's
// effector to the drag controller (Draging); only one circle is held at a time.
//
// Ownership: circles are copies of the template circle made by UiHandler's pool; they hold Refs
// to the bone they show and the effector they grab.
#pragma once

#include "platform/Engine.h"
#include "platform/Math.h"

namespace rb {

class AssociateCollider;

class ScreenGoFollow : public Component {
 public:
  // Some circle is held right now.
  static inline bool isCircleInHold = false;
  static void ResetClassWide() { isCircleInHold = false; }  // as the run starts (tests only)

  int myId = -1;  // 1 while this circle is held
  bool CanFollow = false;
  bool isOnPoint = false;
  Ref<Transform> myTargetJoint;
  Ref<AssociateCollider> assCol;
  Vector2 myScreenPos;

  void SetMyTarget(Transform* t, AssociateCollider* a);

  void Update() override;
  void OnPointerDown(const PointerEvent&) override;
  void OnPointerUp(const PointerEvent&) override;
};

}  // namespace rb

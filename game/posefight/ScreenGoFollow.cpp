/*
 * Keeps a circle over its joint's projected screen position and turns a press into a drag: the
 * press stores the effector's transform in Draging and sets clicked to 1, while isCircleInHold
 * stops a second circle from being taken.
 */
#include "game/posefight/ScreenGoFollow.h"

#include "game/posefight/AssociateCollider.h"
#include "game/posefight/Draging.h"
#include "platform/Camera.h"

namespace rb {

void ScreenGoFollow::SetMyTarget(Transform* t, AssociateCollider* a) {
  myTargetJoint = t;
  assCol = a;
  CanFollow = true;
  isOnPoint = false;
}

void ScreenGoFollow::Update() {
  if (!myTargetJoint || !CanFollow || isOnPoint) return;
  Camera* cam = Camera::main();
  if (!cam) return;
  const Vector3 screen = cam->WorldToScreenPoint(myTargetJoint->position());
  myScreenPos = {screen.x, screen.y};
  transform().SetPosition({screen.x, screen.y, 0.0f});
}

void ScreenGoFollow::OnPointerDown(const PointerEvent&) {
  if (isCircleInHold) return;
  isCircleInHold = true;
  myId = 1;
  // The held ring brightens and grows a little, so the player sees what the finger has.
  transform().SetLocalScale({1.25f, 1.25f, 1.0f});
  Draging* drag = Draging::Instance();
  drag->curHoldControl = assCol ? &assCol->transform() : nullptr;
  Draging::clicked = 1;
}

void ScreenGoFollow::OnPointerUp(const PointerEvent&) {
  // Only the circle that took the press has an id other than -1, so an up on another circle cannot
  // clear the shared hold.
  if (myId == -1) return;
  isCircleInHold = false;
  myId = -1;
  transform().SetLocalScale(Vector3::One());
}

}  // namespace rb

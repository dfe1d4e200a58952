/*
 * Setthis picks or drops the target, and Update copies its world position, not its rotation, for
 * as long as a target is set.
 */
#include "game/posefight/AssociateCollider.h"

namespace rb {

void AssociateCollider::Setthis(bool ih, Transform* t) {
  ObjToFollow = t;
  followObj = t != nullptr;
  isInHold = ih;
}

void AssociateCollider::SetCollider(bool v) {
  if (myColider) myColider->SetEnabled(v);
}

void AssociateCollider::OnValidate() {
  if (!myColider) myColider = GetComponent<Collider>();
}

void AssociateCollider::Update() {
  if (followObj && ObjToFollow) transform().SetPosition(ObjToFollow->position());
}

}  // namespace rb

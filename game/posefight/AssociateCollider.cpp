/*
 * Setthis chooses what to follow, and Update then copies its position and, given alignFrom, turns
 * this object to match.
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
  if (!followObj || !ObjToFollow) return;
  transform().SetPosition(ObjToFollow->position());
  if (!alignFrom) return;
  const Vector3 along = transform().position() - alignFrom->position();
  // Points under 0.0001 units apart give no usable direction, so the last rotation stays.
  if (along.SqrMagnitude() < 1e-8f) return;
  const Quaternion now = transform().rotation();
  transform().SetRotation(Quaternion::FromToRotation(now * Vector3::Down(), along) * now);
}

}  // namespace rb

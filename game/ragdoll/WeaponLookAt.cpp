/*
 * Re-aims every frame, and leaves the rotation alone while canLook is off or the target is empty.
 */
#include "game/ragdoll/WeaponLookAt.h"

namespace rb {

void WeaponLookAt::Update() {
  if (canLook && target) transform().LookAt(target->position(), Vector3::Up());
}

}  // namespace rb

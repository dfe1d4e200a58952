#include "game/ragdoll/GunTrigger.h"

#include "game/ragdoll/CharacterExtension.h"

namespace rb {

void GunTrigger::OnTriggerEnter(Collider& other) {
  // Only a fighter's body part (every one hangs on a joint) picks up; bullets and props do not.
  GameObject& entering = other.gameObject();
  if (!entering.GetComponent<Joint>()) return;
  CharacterExtension* fighter = entering.GetComponentInParent<CharacterExtension>();
  if (!fighter || fighter->iHaveGun) return;
  fighter->SetThisGun(gunType);
  gameObject().SetActive(false);
}

}  // namespace rb

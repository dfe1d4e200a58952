/*
 * Turns a touch, solid or trigger, into a hit on the other fighter: this part's record goes to the
 * struck fighter's SetMyHealth, then the struck part's reaction is switched on.
 */
#include "game/ragdoll/HitObject.h"

#include "game/core/GameManager.h"
#include "game/ragdoll/CharacterExtension.h"
#include "game/ragdoll/ReactionHandler.h"

namespace rb {

void HitObject::OnCollisionEnter(const Collision& collision) { Touched(collision.gameObject.get()); }

void HitObject::OnTriggerEnter(Collider& other) { Touched(&other.gameObject()); }

void HitObject::Touched(GameObject* touched) {
  if (CharacterExtension::isReacting || !GameManager::startGame || !myInfo.hitter || !touched) return;
  HitObject* other = touched->GetComponent<HitObject>();
  if (!other) return;
  // This part is a hitter, so two hitters meeting, like two parts of one side, count for nothing.
  if (other->myInfo.isPlayer == myInfo.isPlayer || other->myInfo.hitter == myInfo.hitter) return;
  if (CharacterExtension* struck = other->myInfo.myHealthInfo.get()) struck->SetMyHealth(myInfo);
  if (auto* reaction = touched->GetComponent<ReactionHandler>()) reaction->SetEnabled(true);
}

}  // namespace rb

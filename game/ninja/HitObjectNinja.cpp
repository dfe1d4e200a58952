#include "game/ninja/HitObjectNinja.h"

#include "game/core/GameManager.h"
#include "game/ninja/NinjaAI.h"
#include "game/ninja/NinjaExtension.h"

namespace rb {

HitObjectNinja* HitObjectNinja::Of(Collider* collider) {
  if (!collider) return nullptr;
  // A hit part switched off (a cut-off piece's, on its way out) counts as none.
  auto live = [](HitObjectNinja* hit) { return hit && hit->enabled() ? hit : nullptr; };
  if (auto* hit = collider->gameObject().GetComponent<HitObjectNinja>()) return live(hit);
  Rigidbody* body = collider->attachedRigidbody();
  return body ? live(body->gameObject().GetComponent<HitObjectNinja>()) : nullptr;
}

void HitObjectNinja::OnCollisionEnter(const Collision& collision) { Touched(Of(collision.collider.get()), false); }

void HitObjectNinja::OnTriggerEnter(Collider& other) { Touched(Of(&other), true); }

void HitObjectNinja::Touched(HitObjectNinja* other, bool trigger) {
  if (!myInfo.hitter || !other) return;
  // This part is known to strike by now, so equal hitter flags mean blade against blade.
  if (other->myInfo.isPlayer == myInfo.isPlayer || other->myInfo.hitter == myInfo.hitter) return;
  NinjaExtension* struck = other->myInfo.myHealthInfo.get();
  if (!struck || struck->isReacting || !GameManager::startGame) return;
  // The blade of a knocked-out fighter lies in the arena as scenery: it hurts nobody.
  if (const NinjaExtension* owner = myInfo.myHealthInfo.get(); owner && owner->myHealthInfo.isDead) return;
  if (trigger && !struck->isPlayer)
    if (auto* ai = dynamic_cast<NinjaAI*>(struck)) ai->SetBoneFree();
  StartCoroutine(struck->SetMyHealth(myInfo));
}

}  // namespace rb

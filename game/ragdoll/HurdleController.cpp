/*
 * Both contact callbacks lead into one routine that charges a single hit. It gathers the joints
 * from the touched object up through its parents, and the first enabled one whose object has a hit
 * part decides who is struck. The owner's health is charged before the reaction starts, and
 * contacts during a running reaction are dropped.
 */
#include "game/ragdoll/HurdleController.h"

#include "game/ragdoll/CharacterExtension.h"
#include "game/ragdoll/HitObject.h"
#include "game/ragdoll/ReactionHandler.h"

namespace rb {

void HurdleController::OnCollisionEnter(const Collision& collision) { Touched(collision.gameObject.get()); }

void HurdleController::OnTriggerEnter(Collider& other) { Touched(&other.gameObject()); }

void HurdleController::Touched(GameObject* touched) {
  if (CharacterExtension::isReacting || !touched) return;
  configurableJoints.clear();
  for (Transform* t = &touched->transform(); t; t = t->parent()) {
    t->gameObject().GetComponents(partJoints);
    for (ConfigurableJoint* j : partJoints) configurableJoints.emplace_back(j);
  }
  for (auto& joint : configurableJoints) {
    // A limb's reaction joint waits switched off on its part; it does not make a fighter's part.
    if (!joint || !joint->enabled()) continue;
    GameObject& part = joint->gameObject();
    auto* hit = part.GetComponent<HitObject>();
    if (!hit) continue;
    // A player's part makes the hit count for the enemy and the reverse; SetMyHealth receives this
    // record, so the side is written first.
    myInfo.isPlayer = !hit->myInfo.isPlayer;
    if (CharacterExtension* owner = hit->myInfo.myHealthInfo.get()) {
      owner->SetMyHealth(myInfo);
      owner->SetNormalAnimations(MoveDirection::idle);
    }
    if (auto* reaction = part.GetComponent<ReactionHandler>()) {
      // Set before enabling, because enabling starts the coroutine that reads this flag.
      reaction->getOppositeForce = !getOpp;
      reaction->SetEnabled(true);
    }
    return;
  }
}

}  // namespace rb

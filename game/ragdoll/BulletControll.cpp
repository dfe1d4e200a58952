/*
 * Turns a bullet's contact, solid or trigger, into a hit: Touched climbs to a joint, needs a
 * HitObject on the joint's object and reports to the fighter it names.
 */
#include "game/ragdoll/BulletControll.h"

#include "game/ragdoll/CharacterExtension.h"
#include "game/ragdoll/HitObject.h"
#include "game/ragdoll/ReactionHandler.h"

namespace rb {

void BulletControll::OnCollisionEnter(const Collision& collision) { Touched(collision.gameObject.get()); }

void BulletControll::OnTriggerEnter(Collider& other) { Touched(&other.gameObject()); }

void BulletControll::Touched(GameObject* touched) {
  if (!touched) return;
  // Searching upward lets a collider on a child object find its limb; touching something without a
  // joint leaves the field empty.
  configurableJoints = touched->GetComponentInParent<ConfigurableJoint>();
  if (!configurableJoints) return;
  GameObject& part = configurableJoints->gameObject();
  auto* hit = part.GetComponent<HitObject>();
  if (!hit) return;
  // The reaction lock and the fighter's own state are SetMyHealth's to test.
  myInfo.isPlayer = !hit->myInfo.isPlayer;
  CharacterExtension* owner = hit->myInfo.myHealthInfo.get();
  if (!owner) return;
  owner->SetMyHealth(myInfo);
  owner->SetNormalAnimations(MoveDirection::idle);
  if (auto* reaction = part.GetComponent<ReactionHandler>()) reaction->SetEnabled(true);
}

}  // namespace rb

#include "game/ninja/NinjaAI.h"

#include <algorithm>
#include <cmath>

#include "game/ninja/HitObjectNinja.h"
#include "game/ninja/NinjaOpponentMoves.h"

namespace rb {

namespace {

// Out of the contacts from now on: disabled at once (a destroy waits for the end of the frame,
// and the step may report more contacts before then), destroyed with the frame.
void DropHitPart(HitObjectNinja* hit) {
  if (!hit) return;
  hit->SetEnabled(false);
  Destroy(hit);
}

}  // namespace

void NinjaAI::Awake() {
  NinjaExtension::Awake();
  hinges_.reserve(kParts);
  severed_.reserve(kParts);
}

void NinjaAI::Start() {
  NinjaExtension::Start();
  SetEnemyName();
}

void NinjaAI::Strengthen(const NinjaOppStrength& strength) {
  authoredHealth = std::round(authoredHealth * strength.health);
  myHealthInfo.myHealth = authoredHealth;
  for (HitObjectNinja* hit : gameObject().GetComponentsInChildren<HitObjectNinja>(true))
    if (hit->myInfo.hitter) hit->myInfo.damage *= strength.damage;
  if (auto* moves = GetComponent<NinjaOpponentMoves>()) moves->SetPace(strength.pace);
}

void NinjaAI::SetBoneFree() {
  if (joints.empty()) return;
  const auto index = static_cast<std::size_t>(Random::Range(0, static_cast<int>(joints.size()) - 1));
  Joint* joint = joints[index].get();
  joints.erase(joints.begin() + static_cast<std::ptrdiff_t>(index));
  if (!joint) return;
  GameObject& part = joint->gameObject();
  HitObjectNinja* hit = part.GetComponent<HitObjectNinja>();
  HingeJoint* hinge = part.GetComponent<HingeJoint>();
  // The cut part takes no further part in blade contacts.
  if (hit && hinge) DropHitPart(hit);
  if (hinge) Destroy(hinge);
  if (auto* collider = part.GetComponent<Collider>()) collider->isTrigger = false;
  if (hinge) Sever(part);
}

void NinjaAI::Sever(GameObject& cut) {
  gameObject().GetComponentsInChildren(hinges_, true);
  severed_.clear();
  severed_.push_back(&cut);
  // Parts hang from one another in a tree: walk down from the cut part until nothing new joins.
  for (bool grew = true; grew;) {
    grew = false;
    for (HingeJoint* h : hinges_) {
      GameObject* own = &h->gameObject();
      const Rigidbody* on = h->connectedBody.get();
      if (!on || std::find(severed_.begin(), severed_.end(), own) != severed_.end()) continue;
      if (std::find(severed_.begin(), severed_.end(), &on->gameObject()) == severed_.end()) continue;
      severed_.push_back(own);
      grew = true;
    }
  }
  for (std::size_t i = 1; i < severed_.size(); ++i) {
    GameObject* piece = severed_[i];
    DropHitPart(piece->GetComponent<HitObjectNinja>());
    std::erase_if(joints, [piece](const Ref<Joint>& j) { return j && &j->gameObject() == piece; });
  }
  hinges_.clear();
  severed_.clear();
}

}  // namespace rb

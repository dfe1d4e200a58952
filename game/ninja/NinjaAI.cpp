/*
 * Severs a limb by picking one entry of the inherited joints list, destroying that part's hinge
 * and making its collider solid.
 */
#include "game/ninja/NinjaAI.h"

#include "game/ninja/HitObjectNinja.h"

namespace rb {

void NinjaAI::SetBoneFree() {
  if (joints.empty()) return;
  const auto index = static_cast<std::size_t>(Random::Range(0, static_cast<int>(joints.size()) - 1));
  if (Joint* joint = joints[index].get()) {
    GameObject& part = joint->gameObject();
    HitObjectNinja* hit = part.GetComponent<HitObjectNinja>();
    HingeJoint* hinge = part.GetComponent<HingeJoint>();
    // The cut part takes no further part in blade contacts.
    if (hit && hinge) Destroy(hit);
    if (hinge) Destroy(hinge);
    if (auto* collider = part.GetComponent<Collider>()) collider->isTrigger = false;
  }
  // The entry goes even when its joint is already gone, so the list shrinks with each cut.
  joints.erase(joints.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace rb

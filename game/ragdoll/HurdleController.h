// An arena obstacle that hurts the fighter body part it touches, fight or no fight (a fighter
// falling onto it before the bell still counts). The hit counts for the side opposite to the
// struck fighter, so a knock-out by an obstacle is won by the other side. At most one body part
// is struck per contact: the nearest jointed part with a hit part, from the touched object up.
#pragma once

#include <vector>

#include "game/ragdoll/ObjectInformation.h"
#include "platform/Physics.h"

namespace rb {

class HurdleController : public Component {
 public:
  ObjectInformation myInfo;  // damage authored; isPlayer rewritten on every counted contact
  std::vector<Ref<ConfigurableJoint>> configurableJoints;  // found on the last contact, nearest first
  bool getOpp = false;  // the struck part's reaction pushes the opposite way unless this is set

  // The lists are filled on contacts, inside fight steps: they start with room for a fighter's
  // chain of parts.
  HurdleController() {
    configurableJoints.reserve(kJointRoom);
    partJoints.reserve(kJointRoom);
  }

  void OnCollisionEnter(const Collision& collision) override;
  void OnTriggerEnter(Collider& other) override;

 private:
  void Touched(GameObject* touched);

  static constexpr std::size_t kJointRoom = 16;
  std::vector<ConfigurableJoint*> partJoints;  // one object's, while looking
};

}  // namespace rb

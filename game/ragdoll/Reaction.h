// The scene's table of reaction poses: for each kind of limb, the template joint whose settings
// a struck limb copies for a moment. The templates are disabled joints on the singleton's own
// objects; they never take part in the simulation.
#pragma once

#include <vector>

#include "game/core/Singleton.h"
#include "game/ragdoll/BodyPartConfigJoint.h"

namespace rb {

class Reaction : public Singleton<Reaction> {
 public:
  std::vector<BodyPartConfigJoint> bodyPartConfigJoints;

  // The template for that kind of limb: the last entry of that type, or null.
  ConfigurableJoint* TemplateFor(BodyPartType type) const;
  // Authoring tool: an empty list gets one labelled entry per type other than None.
  void FillEmptyList();
};

}  // namespace rb

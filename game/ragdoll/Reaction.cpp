/*
 * Finds the template joint for a kind of limb in an authored list, and seeds that list when it is
 * empty.
 */
#include "game/ragdoll/Reaction.h"

namespace rb {

ConfigurableJoint* Reaction::TemplateFor(BodyPartType type) const {
  ConfigurableJoint* found = nullptr;
  // The search does not stop at a match, so a later entry wins even if its joint is empty.
  for (const BodyPartConfigJoint& entry : bodyPartConfigJoints)
    if (entry.bodyPartName == type) found = entry.configurableJoint.get();
  return found;
}

void Reaction::FillEmptyList() {
  if (!bodyPartConfigJoints.empty()) return;
  for (BodyPartType type : {BodyPartType::TargetConfigurableJointLegs, BodyPartType::TargetConfigurableJointArms,
                            BodyPartType::TargetConfigurableJointLowerArms})
    bodyPartConfigJoints.push_back({std::string(BodyPartTypeText(type)), type, {}});
}

}  // namespace rb

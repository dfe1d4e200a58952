// One template joint of the reaction poses: the settings a struck limb of that kind copies.
#pragma once

#include <string>

#include "game/ragdoll/BodyPartType.h"
#include "platform/Physics.h"

namespace rb {

struct BodyPartConfigJoint {
  std::string bodyPartname;  // label: the type's name
  BodyPartType bodyPartName = BodyPartType::None;
  Ref<ConfigurableJoint> configurableJoint;
};

}  // namespace rb

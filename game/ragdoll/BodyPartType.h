// Which template joint a limb's reaction copies.
#pragma once

#include <string_view>

namespace rb {

enum class BodyPartType : int {
  None = 0,
  TargetConfigurableJointLegs = 1,
  TargetConfigurableJointArms = 2,
  TargetConfigurableJointLowerArms = 3
};

constexpr std::string_view BodyPartTypeText(BodyPartType type) {
  // With no default case, a compiler can warn here when a new type is left out.
  switch (type) {
    case BodyPartType::None:
      return "None";
    case BodyPartType::TargetConfigurableJointLegs:
      return "TargetConfigurableJointLegs";
    case BodyPartType::TargetConfigurableJointArms:
      return "TargetConfigurableJointArms";
    case BodyPartType::TargetConfigurableJointLowerArms:
      return "TargetConfigurableJointLowerArms";
  }
  // Reached only by a value outside the four enumerators, such as a cast 7, which yields an empty
  // view.
  return {};
}

}  // namespace rb

// The joints of a posable fighter that the pose fight can address: each names a bone of the
// humanoid rig and the full-body IK effector that pulls it (see CharController).
#pragma once

namespace rb {

enum class JointName : int {
  None = 0,
  Palvis = 1,
  Head = 2,
  L_Hand = 3,
  R_Hand = 4,
  L_Leg = 5,
  R_Leg = 6,
  L_Elbow = 7,
  R_Elbow = 8,
  L_Knee = 9,
  R_Knee = 10,
  Neck = 11,
};

inline constexpr int kJointCount = 11;

}  // namespace rb

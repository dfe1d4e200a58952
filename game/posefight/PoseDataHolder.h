// A stored pose: a stand point (the fighter root's placement) and one point per addressable
// joint (the bone's placement), all read and written as world placements. The opponent's poses
// stand in the pose-fight level; the player's fighter carries one of its own that its pose is
// recorded into.
//
// Ownership: the points are scene objects (children of this one, or of the stand point, when
// created here); the record only holds Refs, so a missing point reads as absent and is skipped.
#pragma once

#include <array>
#include <string>

#include "platform/Engine.h"

namespace rb {

class PoseDataHolder : public Component {
 public:
  struct PosTransform {
    Ref<Transform> standPos;
    Ref<Transform> hips;
    Ref<Transform> head;
    Ref<Transform> leftWrist;
    Ref<Transform> rightWrist;
    Ref<Transform> leftFoot;
    Ref<Transform> rightFoot;
    Ref<Transform> leftElbow;
    Ref<Transform> rightElbow;
    Ref<Transform> leftKnee;
    Ref<Transform> rightKnee;
    Ref<Transform> neck;

    // The eleven joint points in JointName order (hips first, neck last), which is also the
    // order poses are taken and recorded in.
    std::array<Ref<Transform>*, 11> Joints() {
      return {&hips,      &head,       &leftWrist, &rightWrist, &leftFoot, &rightFoot,
              &leftElbow, &rightElbow, &leftKnee,  &rightKnee,  &neck};
    }
  };

  // The name each joint point gets when it is created, in Joints() order.
  static inline constexpr std::array<const char*, 11> kPointNames = {
      "Hip",        "Head",        "Left Wrist", "Right Wrist", "Left Foot", "Right Foot",
      "Left Elbow", "Right Elbow", "Left Knee",  "Right Knee",  "Neck"};
  static inline constexpr const char* kStandName = "InitStandPos";

  // Authoring trigger: creates the missing points and clears itself (see OnValidate).
  bool createPositions = false;
  PosTransform initTransform;

  // The authoring step run when a field changes: with createPositions set, the stand point (if
  // missing) under this object and every missing joint point under the stand point.
  void OnValidate();
  // A new empty object under `parent` (keeping its world placement), named `name`.
  static Transform* GetNewTransform(Transform* parent, std::string name);
};

}  // namespace rb

// Makes a physical body part follow its bone of the fighter's invisible animated skeleton:
// every frame its joint's target rotation is set so that the angular drives turn the part, as
// seen from the body it hangs on, the way the bone turns as seen from its own parent bone.
//
// Rotations are compared relative to the connected body (and to that body's bone), not in
// world space: a world-space target would ask every part to turn again by whatever its parents
// already turned, so a fighter that turns around would twist itself apart.
#pragma once

#include "platform/Physics.h"

namespace rb {

class AnimCopier : public Component {
 public:
  Ref<Transform> target;  // the matching bone of the animated skeleton
  Ref<ConfigurableJoint> configurableJoint;

  void Awake() override;
  void OnEnable() override;
  void Update() override;

  // The joint-space target for a part whose rotation relative to its connected body should be
  // `wanted`, having been `start` when the joint was built.
  static Quaternion TargetRotation(const ConfigurableJoint& joint, Quaternion wanted, Quaternion start);

 private:
  Transform* ConnectedFrame() const;
  Transform* ConnectedBone() const;

  Quaternion startingRot;    // world rotation of the part when last enabled
  Quaternion startRelative;  // the same, relative to the connected body
  bool warnedWorldSpace = false;
};

}  // namespace rb

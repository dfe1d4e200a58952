/*
 * Drives a joint so that a physical part copies its bone. OnEnable records the part's rotation
 * relative to the connected body and snaps the bone onto the part, so both begin in one pose. Each
 * Update measures the bone against the connected body's bone and converts the result to the
 * joint's axes. With no connected body, both measures are world rotations.
 */
#include "game/ragdoll/AnimCopier.h"

namespace rb {

void AnimCopier::Awake() {
  if (!configurableJoint) configurableJoint = GetComponent<ConfigurableJoint>();
}

Transform* AnimCopier::ConnectedFrame() const {
  ConfigurableJoint* joint = configurableJoint.get();
  Rigidbody* connected = joint ? joint->connectedBody.get() : nullptr;
  return connected ? &connected->transform() : nullptr;
}

// The bone the connected body follows; the connected body itself when it follows none (the
// fighter's root, which carries the skeleton).
Transform* AnimCopier::ConnectedBone() const {
  Transform* frame = ConnectedFrame();
  if (!frame) return nullptr;
  if (auto* copier = frame->gameObject().GetComponent<AnimCopier>())
    if (Transform* bone = copier->target.get()) return bone;
  return frame;
}

void AnimCopier::OnEnable() {
  startingRot = transform().rotation();
  Transform* frame = ConnectedFrame();
  startRelative = frame ? Quaternion::Inverse(frame->rotation()) * startingRot : startingRot;
  if (Transform* bone = target.get()) {
    bone->SetPosition(transform().position());
    bone->SetRotation(startingRot);
  }
}

// The frame j has the joint's axis as its x, and the outer product re-expresses the turn in it.
// When wanted equals start the result is identity; from an identity start, a wanted turn of 30
// degrees about the axis becomes -30 about x.
Quaternion AnimCopier::TargetRotation(const ConfigurableJoint& joint, Quaternion wanted, Quaternion start) {
  const Vector3 axis = joint.axis.Normalized();
  const Vector3 forward = Vector3::Cross(axis, joint.secondaryAxis).Normalized();
  const Vector3 up = Vector3::Cross(forward, axis).Normalized();
  const Quaternion j = Quaternion::LookRotation(forward, up);
  return Quaternion::Inverse(j) * (Quaternion::Inverse(wanted) * start) * j;
}

void AnimCopier::Update() {
  ConfigurableJoint* joint = configurableJoint.get();
  Transform* bone = target.get();
  if (!joint || !bone) return;
  if (joint->configuredInWorldSpace && !warnedWorldSpace) {
    warnedWorldSpace = true;
    Log::Error("AnimCopier on '" + gameObject().name + "': its joint is configured in world space.");
  }
  Transform* parentBone = ConnectedBone();
  const Quaternion wanted =
      parentBone ? Quaternion::Inverse(parentBone->rotation()) * bone->rotation() : bone->rotation();
  joint->targetRotation = TargetRotation(*joint, wanted, startRelative);
}

}  // namespace rb

#include "platform/Ik.h"

#include <algorithm>

#include "engine/anim/IkPass.h"

namespace rb {

struct FullBodyIk::Impl {};

FullBodyIk::FullBodyIk() : impl_(std::make_unique<Impl>()) {}
FullBodyIk::~FullBodyIk() = default;

HumanBodyBones FullBodyIk::BoneOf(IkEffector which) {
  using B = HumanBodyBones;
  switch (which) {
    case IkEffector::Hips: return B::Hips;
    case IkEffector::Head: return B::Head;
    case IkEffector::Neck: return B::Neck;
    case IkEffector::LeftHand: return B::LeftHand;
    case IkEffector::RightHand: return B::RightHand;
    case IkEffector::LeftElbow: return B::LeftLowerArm;
    case IkEffector::RightElbow: return B::RightLowerArm;
    case IkEffector::LeftFoot: return B::LeftFoot;
    case IkEffector::RightFoot: return B::RightFoot;
    case IkEffector::LeftKnee: return B::LeftLowerLeg;
    case IkEffector::RightKnee: return B::RightLowerLeg;
    case IkEffector::Count: break;
  }
  return B::LastBone;
}

std::string_view FullBodyIk::Name(IkEffector which) {
  static constexpr std::string_view kNames[] = {"Hips",      "Head",       "Neck",     "LeftHand",
                                                "RightHand", "LeftElbow",  "RightElbow", "LeftFoot",
                                                "RightFoot", "LeftKnee",   "RightKnee"};
  const auto i = static_cast<std::size_t>(which);
  return i < std::size(kNames) ? kNames[i] : std::string_view{};
}

Transform* FullBodyIk::GetBone(IkEffector which) const {
  Animator* a = animator ? animator.get() : GetComponent<Animator>();
  return a ? a->GetBoneTransform(BoneOf(which)) : nullptr;
}

void FullBodyIk::CreateTargets(Transform* parent) {
  Transform* under = parent ? parent : &transform();
  for (int i = 0; i < kIkEffectorCount; ++i) {
    const auto which = static_cast<IkEffector>(i);
    Effector& e = effectors_[Index(which)];
    if (e.target) continue;
    GameObject* g = gameObject().scene().CreateObject(std::string(Name(which)) + " Effector", under);
    if (Transform* bone = GetBone(which)) g->transform().SetPositionAndRotation(bone->position(), bone->rotation());
    e.target = &g->transform();
  }
}

// Not built yet: the solve leaves the animated pose as it is.
void FullBodyIk::Solve() {}
void FullBodyIk::Rebind() {}

void FullBodyIk::OnEnable() { IkRegistry().push_back(this); }

void FullBodyIk::OnDisable() {
  auto& list = IkRegistry();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

}  // namespace rb

// Builds the humanoid skeleton hierarchy of a fighter from its proportions.
#include "content/FighterSkeleton.h"

#include <cstddef>

namespace rb {

namespace {

using B = HumanBodyBones;

// Entries follow the order of HumanBodyBones, because Index turns a bone straight into a position
// here. Build names the scene objects from this table and Paths joins the same strings, so a
// renamed bone changes in both places at once.
constexpr std::array<std::string_view, kHumanBoneCount> kNames = {
    "Hips",         "Spine",    "Chest",         "Neck",          "Head",      "LeftUpperArm",
    "LeftLowerArm", "LeftHand", "RightUpperArm", "RightLowerArm", "RightHand", "LeftUpperLeg",
    "LeftLowerLeg", "LeftFoot", "RightUpperLeg", "RightLowerLeg", "RightFoot"};

// Entry i is the parent of bone i, and LastBone marks the hips as having none. Each parent needs a
// lower index than its child, since Paths and Build both look up the parent's finished result
// while filling their arrays.
constexpr std::array<B, kHumanBoneCount> kParents = {
    B::LastBone,     B::Hips,         B::Spine, B::Chest,         B::Neck,          B::Chest,
    B::LeftUpperArm, B::LeftLowerArm, B::Chest, B::RightUpperArm, B::RightLowerArm, B::Hips,
    B::LeftUpperLeg, B::LeftLowerLeg, B::Hips,  B::RightUpperLeg, B::RightLowerLeg};

constexpr std::size_t Index(B bone) { return static_cast<std::size_t>(bone); }

// The table is made on the first call and kept for the rest of the program, which lets BonePath
// hand out references into it.
const std::array<std::string, kHumanBoneCount>& Paths() {
  static const std::array<std::string, kHumanBoneCount> paths = [] {
    std::array<std::string, kHumanBoneCount> out;
    // Parents come before their children in the enumeration, so one pass suffices.
    for (std::size_t i = 0; i < out.size(); ++i) {
      const B parent = kParents[i];
      // LeftHand, for example, appends its name to the finished path of LeftLowerArm and gives
      // "Hips/Spine/Chest/LeftUpperArm/LeftLowerArm/LeftHand".
      out[i] = parent == B::LastBone ? std::string(kNames[i]) : out[Index(parent)] + "/" + std::string(kNames[i]);
    }
    return out;
  }();
  return paths;
}

}  // namespace

std::string_view FighterSkeleton::BoneName(HumanBodyBones bone) {
  return Index(bone) < kNames.size() ? kNames[Index(bone)] : std::string_view{};
}

const std::string& FighterSkeleton::BonePath(HumanBodyBones bone) {
  // The result is a reference, so the empty string for a bone outside the table has to be static
  // as well.
  static const std::string none;
  return Index(bone) < Paths().size() ? Paths()[Index(bone)] : none;
}

// The pairs are symmetric, so mirroring a bone twice gives the bone back.
HumanBodyBones FighterSkeleton::MirrorOf(HumanBodyBones bone) {
  using B = HumanBodyBones;
  switch (bone) {
    case B::LeftUpperArm:
      return B::RightUpperArm;
    case B::LeftLowerArm:
      return B::RightLowerArm;
    case B::LeftHand:
      return B::RightHand;
    case B::RightUpperArm:
      return B::LeftUpperArm;
    case B::RightLowerArm:
      return B::LeftLowerArm;
    case B::RightHand:
      return B::LeftHand;
    case B::LeftUpperLeg:
      return B::RightUpperLeg;
    case B::LeftLowerLeg:
      return B::RightLowerLeg;
    case B::LeftFoot:
      return B::RightFoot;
    case B::RightUpperLeg:
      return B::LeftUpperLeg;
    case B::RightLowerLeg:
      return B::LeftLowerLeg;
    case B::RightFoot:
      return B::LeftFoot;
    default:
      return bone;
  }
}

HumanBodyBones FighterSkeleton::ParentOf(HumanBodyBones bone) {
  // LastBone answers both for the hips and for a value outside the table, so a walk up the parents
  // ends there in either case.
  return Index(bone) < kParents.size() ? kParents[Index(bone)] : B::LastBone;
}

Vector3 FighterSkeleton::RestPosition(HumanBodyBones bone, const FighterProportions& p) {
  // +x is the fighter's right.
  switch (bone) {
    case B::Hips:
      // With the default proportions this is 0.44 + 0.44 + 0.10 = 0.98.
      return {0, p.HipsHeight(), 0};
    case B::Spine:
      return {0, p.spineLength, 0};
    case B::Chest:
      return {0, p.chestLength, 0};
    case B::Neck:
      return {0, p.neckLength, 0};
    case B::Head:
      return {0, p.headLength, 0};
    case B::LeftUpperArm:
      // Arms hang from the chest, not the neck, so the height is measured from the chest joint: by
      // default 0.22 - 0.04 = 0.18 up and 0.18 to the side.
      return {-p.shoulderWidth * 0.5f, p.neckLength - p.shoulderDrop, 0};
    case B::RightUpperArm:
      return {p.shoulderWidth * 0.5f, p.neckLength - p.shoulderDrop, 0};
    case B::LeftLowerArm:
    case B::RightLowerArm:
      return {0, -p.upperArmLength, 0};
    case B::LeftHand:
    case B::RightHand:
      return {0, -p.lowerArmLength, 0};
    case B::LeftUpperLeg:
      return {-p.hipWidth * 0.5f, 0, 0};
    case B::RightUpperLeg:
      return {p.hipWidth * 0.5f, 0, 0};
    case B::LeftLowerLeg:
    case B::RightLowerLeg:
      return {0, -p.upperLegLength, 0};
    case B::LeftFoot:
    case B::RightFoot:
      return {0, -p.lowerLegLength, 0};
    case B::LastBone:
      break;
  }
  return {};
}

GameObject& FighterSkeleton::Build(Transform& parent, const FighterProportions& proportions) {
  Scene& scene = parent.gameObject().scene();
  GameObject* root = scene.CreateObject(std::string(kRootName), &parent);
  root->transform().SetLocalPosition({});
  root->transform().SetLocalRotation(Quaternion::Identity());
  std::array<Transform*, kHumanBoneCount> bones{};
  for (std::size_t i = 0; i < bones.size(); ++i) {
    const auto bone = static_cast<B>(i);
    const B up = kParents[i];
    // The parent's slot is already filled because of the order in kParents; a child listed before
    // its parent would find a null pointer here.
    Transform* under = up == B::LastBone ? &root->transform() : bones[Index(up)];
    GameObject* g = scene.CreateObject(std::string(kNames[i]), under);
    g->transform().SetLocalPosition(RestPosition(bone, proportions));
    g->transform().SetLocalRotation(Quaternion::Identity());
    bones[i] = &g->transform();
  }
  return *root;
}

std::shared_ptr<const Avatar> FighterSkeleton::SharedAvatar() {
  static const std::shared_ptr<const Avatar> avatar = [] {
    auto a = std::make_shared<Avatar>();
    // Paths start at "Hips" and leave out kRootName, so they are resolved from the root object
    // that Build returns.
    for (std::size_t i = 0; i < a->bonePaths.size(); ++i) a->bonePaths[i] = Paths()[i];
    return a;
  }();
  return avatar;
}

}  // namespace rb

// The invisible animated skeleton of a fighter: a humanoid hierarchy of empty objects (Hips,
// Spine, Chest, Neck, Head, arms, legs) that the fighter's animator poses and its body parts
// follow. Bones stand in their rest pose with identity local rotations: the spine points up,
// arms and legs hang straight down, so clips author every rotation relative to that pose.
//
// Ownership: the skeleton's objects belong to the scene like any other; the avatar describing
// where each bone sits is shared read-only by every animator of that shape.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Animator.h"

namespace rb {

// Lengths in scene units; the defaults make a fighter about 1.8 units tall.
struct FighterProportions {
  float hipWidth = 0.18f;  // between the two upper legs
  float upperLegLength = 0.44f;
  float lowerLegLength = 0.44f;
  float ankleHeight = 0.10f;    // foot joint above the sole
  float spineLength = 0.16f;    // hips to spine
  float chestLength = 0.18f;    // spine to chest
  float neckLength = 0.22f;     // chest to neck (the upper torso)
  float headLength = 0.10f;     // neck to the head joint
  float shoulderWidth = 0.36f;  // between the two upper arms
  float shoulderDrop = 0.04f;   // upper arms sit this far below the neck
  float upperArmLength = 0.28f;
  float lowerArmLength = 0.26f;
  // Hips above the skeleton's root with the legs straight, so the soles touch the ground.
  float HipsHeight() const { return upperLegLength + lowerLegLength + ankleHeight; }
  bool operator==(const FighterProportions&) const = default;
};

class FighterSkeleton {
 public:
  // Name of the skeleton's root object, the one that carries the animator.
  static inline constexpr std::string_view kRootName = "Skeleton";

  // The object name of each bone: the humanoid bone's own name ("LeftUpperArm").
  static std::string_view BoneName(HumanBodyBones bone);
  // Path of a bone below the skeleton's root ("Hips/Spine/Chest/LeftUpperArm").
  static const std::string& BonePath(HumanBodyBones bone);
  // The bone's parent in the hierarchy; LastBone for the hips.
  static HumanBodyBones ParentOf(HumanBodyBones bone);
  // The bone's twin on the other side of the body; a bone of the middle is its own.
  static HumanBodyBones MirrorOf(HumanBodyBones bone);
  // Where the bone's joint sits in its parent's space in the rest pose.
  static Vector3 RestPosition(HumanBodyBones bone, const FighterProportions& proportions);

  // Builds the root object "Skeleton" under `parent` with every bone below it, in the rest
  // pose. The root sits at the parent's origin, the soles of the feet on its ground plane.
  static GameObject& Build(Transform& parent, const FighterProportions& proportions = {});
  // Maps every humanoid bone to its path; the same avatar serves every skeleton.
  static std::shared_ptr<const Avatar> SharedAvatar();
};

}  // namespace rb

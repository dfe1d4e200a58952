// Full-body inverse kinematics: bends a humanoid's animated skeleton toward per-joint targets
// once per frame, after the animator has written its pose and before anything is drawn.
//
// Ownership: FullBodyIk is a component on the object that carries the fighter's Animator; it
// finds the bones through that animator's avatar. The targets are ordinary transforms owned by
// the scene (usually objects inside the fighter's own hierarchy, so a held pose travels with
// the root); the solver only holds Refs to them, and a destroyed target reads as absent, which
// counts as weight 0. The solver owns nothing else: it writes the bones' local placements and
// keeps a copy of the pose it started from, so that bones no clip animates go back to that
// pose when the weights are lowered.
//
// Per effector, the position weight (0..1) blends the bone toward its target; the pull weight
// (0..1) lets a target that its limb cannot reach drag the body after it: the spine leans first
// (unless a neck target holds it), then the hips move. An elbow or knee target whose hand or foot
// has a target too only chooses how the limb bends; it drags nothing. For the hips effector the pull weight says how
// far the other effectors may drag the hips away from their own target (0 holds them there, 1 lets them be dragged
// freely). Weights and targets may be read and written at any moment; the next solve uses them.
//
// A hand also takes its target's rotation, by the same position weight, so what it holds points
// where the target says. The body keeps to the range of a human one (IkLimits): elbows and
// knees are hinges that fold one way only, upper arms and thighs stay inside a cone from the
// shoulder or hip and turn only so far about themselves, the spine and the neck bend so far, a
// wrist turns so far from its forearm's line. A target the limits keep out is met as closely as
// they allow. The limits are read in the skeleton's rest frame, where every bone has the identity
// local rotation, the limbs hang along their bones' local -y and elbows and knees turn about
// local x (the humanoid fighters are built so).
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "platform/Animator.h"
#include "platform/Engine.h"

namespace rb {

enum class IkEffector {
  Hips,
  Head,
  Neck,
  LeftHand,
  RightHand,
  LeftElbow,
  RightElbow,
  LeftFoot,
  RightFoot,
  LeftKnee,
  RightKnee,
  Count
};
inline constexpr int kIkEffectorCount = static_cast<int>(IkEffector::Count);

// Angles in degrees.
struct IkLimits {
  float elbowBend = 150.0f;  // furthest an elbow folds from straight
  float kneeBend = 150.0f;
  // Half angle of the cone an upper arm stays in, about a line forward and out from the shoulder,
  // and of the cone a thigh stays in, about a line down and forward from the hip.
  float shoulderCone = 130.0f;
  float hipCone = 80.0f;
  // How far the way an elbow or a knee points may turn about its upper bone, either way, from
  // where the rest pose's (elbow back, knee forward) is carried by the bone's swing.
  float shoulderTwist = 105.0f;
  float hipTwist = 45.0f;
  float spineBend = 30.0f;  // each of spine and chest, from upright over its parent
  float neckBend = 45.0f;
  float wristBend = 75.0f;  // a hand from its forearm's line
};

class FullBodyIk final : public Component {
 public:
  struct Effector {
    Ref<Transform> target;        // empty or destroyed: the effector does nothing
    float positionWeight = 0.0f;  // clamped to 0..1 when solving
    float pullWeight = 0.0f;      // clamped to 0..1 when solving
  };

  FullBodyIk();
  ~FullBodyIk() override;

  // The animator whose bones are bent; empty: the Animator on this object.
  Ref<Animator> animator;
  // Furthest the spine leans (degrees, split between spine and chest) when targets pull it.
  float maxSpineLean = 35.0f;
  // Rounds of the body pass; more settle competing pulls closer to their balance.
  int bodyIterations = 3;
  IkLimits limits;

  Effector& effector(IkEffector which) { return effectors_[Index(which)]; }
  const Effector& effector(IkEffector which) const { return effectors_[Index(which)]; }

  // The bone an effector pulls (hips, head, neck, hands, lower arms, feet, lower legs), or null
  // when the animator has no such bone.
  Transform* GetBone(IkEffector which) const;
  static HumanBodyBones BoneOf(IkEffector which);
  static std::string_view Name(IkEffector which);  // "LeftHand"

  // Gives every effector that has no target a new object under `parent` (this object when
  // null), named after the effector plus " Effector" and placed on its bone's current world
  // placement. Weights are left as they are.
  void CreateTargets(Transform* parent = nullptr);

  // One solve of the current pose; the engine calls it once per frame for every enabled solver
  // on an active object. Allocates nothing once the bones are found.
  void Solve();
  // Finds the bones again after the skeleton has changed shape.
  void Rebind();

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  struct Impl;

 private:
  static std::size_t Index(IkEffector which) { return static_cast<std::size_t>(which); }
  std::array<Effector, kIkEffectorCount> effectors_{};
  std::unique_ptr<Impl> impl_;
};

}  // namespace rb

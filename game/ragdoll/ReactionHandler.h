// A struck body part's reaction, disabled until a hit enables it. It takes the fight's single
// reaction lock (CharacterExtension::isReacting), slows time, yanks the limb toward a template
// pose or bends the spine, may push the torso, and a quarter of a second of game time later
// lets everything go and switches itself off. Enabled while the lock is held, it switches
// itself off at once.
#pragma once

#include "game/ragdoll/BodyPartType.h"
#include "game/ragdoll/ReactionType.h"
#include "platform/Physics.h"
#include "platform/Sequence.h"

namespace rb {

class ReactionHandler : public Component {
 public:
  static constexpr float kSlowMotionScale = 0.1f;
  static constexpr float kSlowMotionSpeed = 0.5f;
  static constexpr float kFirstPhase = 0.1f;
  static constexpr float kSecondPhase = 0.15f;
  static constexpr float kOppositeForceFactor = -2.0f;
  // Once the fighter falls apart a reaction adds a joint of its own, maybe in the very frame
  // the kept ones are destroyed, before their storage is free again. Room for a few (one
  // posing, one waiting to go, some to spare: other components of about their size draw on the
  // same storage) is made when the fighter is built.
  static constexpr std::size_t kJointsAhead = 8;

  // Effect object, shown afresh (deactivated, then activated) when the reaction starts.
  Ref<GameObject> particle;
  ReactionType myReactionType = ReactionType::ComponentReaction;
  BodyPartType bodyPartType = BodyPartType::None;
  Ref<ConfigurableJoint> spine;
  bool addForceToSpine = false;
  Vector3 forceToSpine;
  // The torso's joint: the push goes to the rigid body on its object.
  Ref<Joint> spineJoint;
  bool test = false;  // authoring switch, see ApplyTestSwitch
  bool getOppositeForce = false;

  void OnEnable() override;
  void OnDisable() override;

  // Authoring tool: when test is set, clears it and turns the push a quarter turn about the
  // vertical axis.
  void ApplyTestSwitch();

  // The joint holding the running limb reaction's pose, if any.
  ConfigurableJoint* reactionJoint() const { return addedJoint.get(); }

  // Adds, switched off, the joint every reaction of this limb poses it with, so a hit adds no
  // component; the fighter's builder calls it once the part's own joint is in place (a joint
  // found by GetComponent is that one). Without it the first reaction adds the joint, and
  // keeps it for the next.
  void KeepReactionJoint();
  // The fighter fell apart: the kept joint goes (at the end of its pose, if one is running),
  // and any later reaction adds a joint of its own and removes it again.
  void ReleaseReactionJoint();

 private:
  Sequence GiveReaction();
  Sequence GiveSpineReaction();
  void PushSpine();
  void Finish();
  void AddReactionJoint();

  Ref<ConfigurableJoint> configurableJoint;  // the template of this reaction
  Ref<ConfigurableJoint> addedJoint;         // the kept joint while it holds a pose
  Ref<ConfigurableJoint> keptJoint;          // switched off between reactions
  bool keepJoint = true;
};

}  // namespace rb

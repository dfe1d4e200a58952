/*
 * Turns joint names into bones, solver effectors and their targets through tables that share one
 * row order, and builds posing on top of them. SetToInitPos moves the effectors onto a stored
 * pose, SetEffectorWeight decides how strongly the solver follows them, and ValidateInitPosSet
 * writes the resulting bones back into the pose data. The references all this needs are gathered
 * by OnValidate at authoring time. A new joint has to be added at the same row in every table,
 * including the one returned by Joints().
 */
#include "game/posefight/CharController.h"

#include <array>
#include <utility>

#include "game/posefight/AssociateCollider.h"
#include "game/posefight/ScreenGoFollow.h"
#include "game/ui/UiHandler.h"
#include "platform/Tween.h"

namespace rb {

namespace {

// Joint table rows in JointName order (value 1 first).
constexpr std::array<IkEffector, kJointCount> kSolverEffectors = {
    IkEffector::Hips,     IkEffector::Head,      IkEffector::LeftHand,  IkEffector::RightHand,
    IkEffector::LeftFoot, IkEffector::RightFoot, IkEffector::LeftElbow, IkEffector::RightElbow,
    IkEffector::LeftKnee, IkEffector::RightKnee, IkEffector::Neck};

// Value 1 is row 0. Callers must check Addressable first or loop from 1, because a value of 0
// would wrap to a huge index.
std::size_t Row(JointName jn) { return static_cast<std::size_t>(static_cast<int>(jn) - 1); }

}  // namespace

bool CharController::Addressable(JointName jn) {
  const int v = static_cast<int>(jn);
  return v >= 1 && v <= kJointCount;
}

// IkEffector::Count stands for no effector here and must not be used as an index.
IkEffector CharController::SolverEffectorOf(JointName jn) {
  return Addressable(jn) ? kSolverEffectors[Row(jn)] : IkEffector::Count;
}

// The order of this list must match kSolverEffectors row by row, or a joint would be steered by
// another joint's bone.
Transform* CharController::BoneOf(JointName jn) const {
  if (!Addressable(jn)) return nullptr;
  const JointsData& j = jointsData;
  const std::array<const Ref<Transform>*, kJointCount> bones = {&j.hips,     &j.head,      &j.leftWrist, &j.rightWrist,
                                                                &j.leftFoot, &j.rightFoot, &j.leftElbow, &j.rightElbow,
                                                                &j.leftKnee, &j.rightKnee, &j.neck};
  return bones[Row(jn)]->get();
}

// Returns the target transform to move, not the bone; it is null as well when the authoring step
// found no target.
Transform* CharController::EffectorOf(JointName jn) const {
  if (!Addressable(jn)) return nullptr;
  const JointsData& j = jointsData;
  const std::array<const Ref<Transform>*, kJointCount> effectors = {
      &j.hipsEffector,     &j.headEffector,      &j.leftWristEffector, &j.rightWristEffector,
      &j.leftFootEffector, &j.rightFootEffector, &j.leftElbowEffector, &j.rightElbowEffector,
      &j.leftKneeEffector, &j.rightKneeEffector, &j.neckEffector};
  return effectors[Row(jn)]->get();
}

// ---------------------------------------------------------------------------------------------
// Weights

void CharController::SetEffectorWeight(JointName jn, float posWeight, float pulWeight) {
  if (!Addressable(jn) || !fBik) return;
  const IkEffector which = SolverEffectorOf(jn);
  // Each fade starts from the weight in force now. From 0.4 to 1, for instance, it stands at 0.7
  // after half a second, so interrupting a running fade causes no jump.
  const FullBodyIk::Effector& e = fBik->effector(which);
  // Linear: the weight is the fraction of the second gone by, which is what a fade should be.
  // The fades die with this controller, so the setters may hold it by its address;
  // that keeps each setter small enough to live inside its std::function, allocation-free.
  Tween::Value(e.positionWeight, posWeight, kWeightFadeSeconds, [self = this, which](float v) {
    // The solver reference is tested again on each step, since the fade runs on long after the
    // check at the top.
    if (self->fBik) self->fBik->effector(which).positionWeight = v;
  }).SetEase(Ease::Linear).SetTarget(*this);
  Tween::Value(e.pullWeight, pulWeight, kWeightFadeSeconds, [self = this, which](float v) {
    if (self->fBik) self->fBik->effector(which).pullWeight = v;
  }).SetEase(Ease::Linear).SetTarget(*this);
}

// Not instant: it starts two fades per joint, and the solver keeps a shrinking grip for
// kWeightFadeSeconds.
void CharController::DisableAllEffectors() {
  for (int v = 1; v <= kJointCount; ++v) SetEffectorWeight(static_cast<JointName>(v), 0.0f, 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Circles

void CharController::SetControlCircle(JointName jn) {
  // Without pose data no circle is given, as ValidateInitPosSet would have nowhere to record the
  // dragged pose.
  if (!myPosData || !Addressable(jn)) return;
  SetCircleFor(BoneOf(jn), EffectorOf(jn));
}

// Takes a circle from the UI, and does nothing if none is returned. The target is set before the
// circle is activated, so it never wakes up without one. An effector lacking an AssociateCollider
// passes null.
void CharController::SetCircleFor(Transform* bone, Transform* effector) {
  ScreenGoFollow* circle = UiHandler::Instance()->GetOutlineCircle();
  if (!circle) return;
  circle->SetMyTarget(bone, effector ? effector->gameObject().GetComponent<AssociateCollider>() : nullptr);
  circle->gameObject().SetActive(true);
  myCircles.emplace_back(circle);
}

// ---------------------------------------------------------------------------------------------
// Poses

void CharController::CopyTransform(Transform* src, Transform* dest) {
  // Copies world position and rotation, but resets the destination's local scale to one instead of
  // copying it. If either end is missing, nothing is touched.
  if (!src || !dest) return;
  dest->SetPosition(src->position());
  dest->SetRotation(src->rotation());
  dest->SetLocalScale(Vector3::One());
}

void CharController::SetToInitPos() {
  if (!myPosData) return;
  // The root goes first. The effectors sit below it in the hierarchy, so moving it afterwards
  // would carry them off their points.
  if (Transform* stand = myPosData->initTransform.standPos.get()) {
    transform().SetPosition(stand->position());
    transform().SetRotation(stand->rotation());
  }
  SetEffectotsToInitPos();
}

// Expects the caller to have checked myPosData. Row n of Joints() must belong to the same joint as
// row n of the tables above.
void CharController::SetEffectotsToInitPos() {
  auto points = myPosData->initTransform.Joints();
  for (int v = 1; v <= kJointCount; ++v)
    CopyTransform(points[Row(static_cast<JointName>(v))]->get(), EffectorOf(static_cast<JointName>(v)));
}

// The counterpart of SetToInitPos, except that it reads the bones rather than the effectors: what
// is stored is where the skeleton really ended up, even if a target was out of reach.
void CharController::ValidateInitPosSet() {
  if (!setInitPos) return;
  // Cleared before the pose data is checked, so one request is used up even when there is nothing
  // to write to.
  setInitPos = false;
  if (!myPosData) return;
  CopyTransform(&transform(), myPosData->initTransform.standPos.get());
  auto points = myPosData->initTransform.Joints();
  for (int v = 1; v <= kJointCount; ++v)
    CopyTransform(BoneOf(static_cast<JointName>(v)), points[Row(static_cast<JointName>(v))]->get());
}

void CharController::PlayPos(const std::string& posName) {
  if (myAnim) myAnim->Play(posName);
}

// ---------------------------------------------------------------------------------------------
// Authoring

void CharController::OnValidate() {
  // A one-shot trigger. Solver and animator are looked up only if not already assigned, while the
  // joint references are collected anew each time.
  if (getPosPositions) {
    getPosPositions = false;
    if (!fBik) fBik = gameObject().GetComponentInChildren<FullBodyIk>(true);
    if (!myAnim) myAnim = gameObject().GetComponentInChildren<Animator>(true);
    GetBodyJoints();
    // GetJointsEffectors uses the solver without testing it, so this guard is required.
    if (fBik) GetJointsEffectors();
  }
  // Runs after the collection, so a recording asked for in the same pass reads the fresh bones.
  if (myPosData) ValidateInitPosSet();
}

void CharController::GetBodyJoints() {
  Animator* anim = myAnim.get();
  if (!anim) return;
  using B = HumanBodyBones;
  JointsData& j = jointsData;
  // Thirteen bones against eleven addressable joints: spine and spine2 are collected too but have
  // no row in the joint tables.
  const std::array<std::pair<Ref<Transform>*, B>, 13> bones = {{{&j.hips, B::Hips},
                                                                {&j.spine, B::Spine},
                                                                {&j.spine2, B::Chest},
                                                                {&j.head, B::Head},
                                                                {&j.leftWrist, B::LeftHand},
                                                                {&j.rightWrist, B::RightHand},
                                                                {&j.leftFoot, B::LeftFoot},
                                                                {&j.rightFoot, B::RightFoot},
                                                                {&j.leftElbow, B::LeftLowerArm},
                                                                {&j.rightElbow, B::RightLowerArm},
                                                                {&j.leftKnee, B::LeftLowerLeg},
                                                                {&j.rightKnee, B::RightLowerLeg},
                                                                {&j.neck, B::Neck}}};
  for (auto [field, bone] : bones) *field = anim->GetBoneTransform(bone);
}

void CharController::GetJointsEffectors() {
  JointsData& j = jointsData;
  const std::array<Ref<Transform>*, kJointCount> fields = {
      &j.hipsEffector,     &j.headEffector,      &j.leftWristEffector, &j.rightWristEffector,
      &j.leftFootEffector, &j.rightFootEffector, &j.leftElbowEffector, &j.rightElbowEffector,
      &j.leftKneeEffector, &j.rightKneeEffector, &j.neckEffector};
  // Each field receives the target of the matching solver effector, which EffectorOf later hands
  // out for dragging and posing.
  for (int v = 1; v <= kJointCount; ++v)
    *fields[Row(static_cast<JointName>(v))] = fBik->effector(SolverEffectorOf(static_cast<JointName>(v))).target.get();
}

}  // namespace rb

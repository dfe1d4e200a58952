#include "game/ragdoll/ReactionHandler.h"

#include "game/core/TimeScaleHandler.h"
#include "game/ragdoll/CharacterExtension.h"
#include "game/ragdoll/Reaction.h"

namespace rb {

void ReactionHandler::OnEnable() {
  if (CharacterExtension::isReacting) {
    SetEnabled(false);
    return;
  }
  if (GameObject* effect = particle.get()) {
    effect->SetActive(false);
    effect->SetActive(true);
  }
  CharacterExtension::isReacting = true;
  if (myReactionType == ReactionType::ValueReaction) {
    StartCoroutine(GiveSpineReaction());
    return;
  }
  configurableJoint = bodyPartType != BodyPartType::None ? Reaction::Instance()->TemplateFor(bodyPartType) : nullptr;
  // A part without a template still runs the sequence, so the lock is always given back.
  StartCoroutine(GiveReaction());
}

void ReactionHandler::OnDisable() {
  TimeScaleHandler::targetTimeScale = 1.0f;
  TimeScaleHandler::speed = 1.0f;
}

void ReactionHandler::PushSpine() {
  if (addForceToSpine) {
    Vector3 push = forceToSpine;
    if (getOppositeForce) push.x *= kOppositeForceFactor;
    Joint* torso = spineJoint.get();
    if (Rigidbody* body = torso ? torso->GetComponent<Rigidbody>() : nullptr) body->AddForce(push, ForceMode::Impulse);
  }
  getOppositeForce = false;
}

Sequence ReactionHandler::GiveReaction() {
  TimeScaleHandler::SetTimeScale(kSlowMotionScale, kSlowMotionSpeed);
  // The pose is a joint of its own: the part's own joint (which follows the animation) stays as
  // it is, so the limb is back under its own drive as soon as this one goes.
  if (ConfigurableJoint* pose = configurableJoint.get()) {
    if (!keptJoint) AddReactionJoint();
    ConfigurableJoint* joint = keptJoint.get();
    joint->connectedBody = pose->connectedBody;
    joint->anchor = pose->anchor;
    joint->axis = pose->axis;
    joint->connectedAnchor = pose->connectedAnchor;
    joint->targetRotation = pose->targetRotation;
    joint->angularXDrive = pose->angularXDrive;
    joint->angularYZDrive = pose->angularYZDrive;
    // Switched on, the joint is built afresh from the pose the limb has now, as a new one is.
    joint->SetEnabled(true);
    addedJoint = joint;
  }
  PushSpine();
  co_await WaitForSeconds{kFirstPhase};
  if (ConfigurableJoint* joint = addedJoint.get()) {
    if (keepJoint) {
      joint->SetEnabled(false);
    } else {
      Destroy(joint);
      keptJoint.Reset();
    }
  }
  addedJoint.Reset();
  co_await WaitForSeconds{kSecondPhase};
  Finish();
}

Sequence ReactionHandler::GiveSpineReaction() {
  TimeScaleHandler::SetTimeScale(kSlowMotionScale, kSlowMotionSpeed);
  PushSpine();
  if (ConfigurableJoint* joint = spine.get()) joint->targetRotation = {0.0f, 0.0f, 1.0f, joint->targetRotation.w};
  co_await WaitForSeconds{kFirstPhase};
  if (ConfigurableJoint* joint = spine.get()) joint->targetRotation = {0.0f, 0.0f, 0.0f, joint->targetRotation.w};
  co_await WaitForSeconds{kSecondPhase};
  Finish();
}

void ReactionHandler::AddReactionJoint() {
  auto* joint = gameObject().AddComponent<ConfigurableJoint>();
  joint->SetEnabled(false);
  keptJoint = joint;
}

void ReactionHandler::KeepReactionJoint() {
  keepJoint = true;
  if (!keptJoint) AddReactionJoint();
}

void ReactionHandler::ReleaseReactionJoint() {
  keepJoint = false;
  if (addedJoint) return;  // the running pose removes it
  if (ConfigurableJoint* joint = keptJoint.get()) Destroy(joint);
  keptJoint.Reset();
}

void ReactionHandler::Finish() {
  TimeScaleHandler::SetTimeScale(1.0f, 1.0f);
  CharacterExtension::isReacting = false;
  SetEnabled(false);
}

void ReactionHandler::ApplyTestSwitch() {
  if (!test) return;
  test = false;
  forceToSpine = {-forceToSpine.z, forceToSpine.y, forceToSpine.x};
}

}  // namespace rb

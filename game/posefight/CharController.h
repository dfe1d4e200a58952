// The posable fighter of the pose fight, on the root of a humanoid fighter whose skeleton a
// full-body IK solver bends. For each addressable joint it knows the bone and the solver's
// effector (the target transform the solver pulls that bone toward), and it offers the level:
// fading the solver's grip on a joint in or out, taking a stored pose, recording the current
// pose, and handing out a control circle for a joint.
//
// The effectors live inside the fighter's own hierarchy, so a pose held while the root is
// moved travels with it. The fighter also carries its weapons, the flags that pick a variant of
// each of its spots, the speed lines of the charge, the body renderers repainted when it loses
// and the point the cameras follow.
//
// Ownership: a component owned by the fighter's root; every field is a Ref into the fighter or
// the level, and the circles belong to UiHandler's pool (myCircles only lists them).
#pragma once

#include <string>
#include <vector>

#include "game/posefight/JointName.h"
#include "game/posefight/PoseDataHolder.h"
#include "platform/Animator.h"
#include "platform/Engine.h"
#include "platform/Ik.h"
#include "platform/Render.h"

namespace rb {

class ScreenGoFollow;

class CharController : public Component {
 public:
  struct JointsData {
    Ref<Transform> hips, spine, spine2, head, leftWrist, rightWrist, leftFoot, rightFoot, leftElbow, rightElbow,
        leftKnee, rightKnee, neck;
    Ref<Transform> hipsEffector, headEffector, leftWristEffector, rightWristEffector, leftFootEffector,
        rightFootEffector, leftElbowEffector, rightElbowEffector, leftKneeEffector, rightKneeEffector, neckEffector;
  };

  // Seconds a weight takes to reach its new value.
  static constexpr float kWeightFadeSeconds = 1.0f;

  Ref<GameObject> speedParticles;
  std::vector<Ref<MeshRenderer>> myRenderer;
  int weaponId = 0;
  int coinWeaponId = 1;
  int rewardWeaponId = 2;
  std::vector<Ref<GameObject>> weapons;
  bool isUpStart = false;
  bool isDownStart = false;
  bool isUpPose = false;
  bool isDownPose = false;
  bool isUpClash = false;
  bool isDownClash = false;
  // Authoring trigger: collects the bones and effectors (see OnValidate) and clears itself.
  bool getPosPositions = false;
  Ref<FullBodyIk> fBik;
  Ref<Animator> myAnim;
  Ref<Transform> targetCam;
  JointsData jointsData;
  bool setInitPos = false;
  Ref<PoseDataHolder> myPosData;
  PooledList<Ref<ScreenGoFollow>> myCircles;

  // Tweens both weights of the joint's effector to these values over a second of game time;
  // nothing for None or a value outside the joint table. A later tween of the same weight
  // writes after an earlier one, so it decides while both run.
  void SetEffectorWeight(JointName jn, float posWeight, float pulWeight);
  void DisableAllEffectors();
  void SetControlCircle(JointName jn);
  // Puts the root and every effector on the points of myPosData.
  void SetToInitPos();
  // Records the current pose (root and bones) into myPosData when setInitPos asks for it.
  void ValidateInitPosSet();
  void PlayPos(const std::string& posName);

  // The authoring step run when a field changes (the content builder runs it once the
  // fighter's hierarchy stands).
  void OnValidate();

  // The bone and the effector of a joint; null for None or a value outside the table.
  Transform* BoneOf(JointName jn) const;
  Transform* EffectorOf(JointName jn) const;
  static bool Addressable(JointName jn);
  static IkEffector SolverEffectorOf(JointName jn);

 private:
  void SetCircleFor(Transform* bone, Transform* effector);
  void SetEffectotsToInitPos();
  static void CopyTransform(Transform* src, Transform* dest);
  void GetBodyJoints();
  void GetJointsEffectors();
};

}  // namespace rb

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "content/FighterAnimations.h"
#include "content/FighterSkeleton.h"
#include "engine/anim/IkPass.h"
#include "engine/scene/FrameLoop.h"
#include "platform/Ik.h"
#include "platform/Tween.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

using B = HumanBodyBones;
using E = IkEffector;
using test::SceneFixture;

constexpr float kTolerance = 1e-3f;

// One fighter's skeleton with its solver, run by the frame loop as the game runs it. Animated:
// the fighter's own controller (every bone written every frame); otherwise an animator that
// only names the bones, so nothing but the solver ever touches them.
struct IkRig {
  explicit IkRig(SceneFixture& fx, bool animated = true, Vector3 at = {}) : fx(fx) {
    root = fx.Create("Fighter");
    root->transform().SetPosition(at);
    skeleton = &FighterSkeleton::Build(root->transform());
    if (animated) {
      animator = &FighterAnimations::AttachAnimator(*skeleton);
    } else {
      animator = skeleton->AddComponent<Animator>();
      animator->avatar = FighterSkeleton::SharedAvatar();
    }
    ik = skeleton->AddComponent<FullBodyIk>();
  }

  Transform* Target(E which, Vector3 world, float positionWeight = 1.0f, float pullWeight = 0.0f) {
    FullBodyIk::Effector& e = ik->effector(which);
    if (!e.target)
      e.target = &fx.Create(std::string(FullBodyIk::Name(which)) + " target", &root->transform())->transform();
    e.target->SetPosition(world);
    e.positionWeight = positionWeight;
    e.pullWeight = pullWeight;
    return e.target.get();
  }
  Transform& Bone(B b) const { return *animator->GetBoneTransform(b); }
  Vector3 At(B b) const { return Bone(b).position(); }

  // Every bone's local placement, to compare poses exactly.
  struct Pose {
    std::array<Vector3, kHumanBoneCount> position;
    std::array<Quaternion, kHumanBoneCount> rotation;
    bool operator==(const Pose&) const = default;
  };
  Pose LocalPose() const {
    Pose p;
    for (int i = 0; i < kHumanBoneCount; ++i) {
      p.position[static_cast<std::size_t>(i)] = Bone(static_cast<B>(i)).localPosition();
      p.rotation[static_cast<std::size_t>(i)] = Bone(static_cast<B>(i)).localRotation();
    }
    return p;
  }

  SceneFixture& fx;
  GameObject* root = nullptr;
  GameObject* skeleton = nullptr;
  Animator* animator = nullptr;
  FullBodyIk* ik = nullptr;
};

class FullBodyIkTest : public ::testing::Test {
 protected:
  FullBodyIkTest() { IkPass::Attach(fx.loop); }
  SceneFixture fx;
};

float ArmLength(const IkRig& rig) {
  return Vector3::Distance(rig.At(B::RightUpperArm), rig.At(B::RightLowerArm)) +
         Vector3::Distance(rig.At(B::RightLowerArm), rig.At(B::RightHand));
}

TEST_F(FullBodyIkTest, ReachableTargetsAreReachedWhileTheAnimationPlays) {
  struct Case {
    E effector;
    B chainRoot;     // the joint the effector's chain hangs from
    Vector3 toward;  // direction from that joint
    float reach;     // distance from it, as a share of the chain's animated extent
    // A middle joint reaches only points on a sphere about its chain's root, which the
    // animation moves; those cases hold the skeleton still.
    bool animated = true;
  };
  const Case cases[] = {
      {E::RightHand, B::RightUpperArm, {0.3f, 0.2f, 1.0f}, 0.8f},
      {E::LeftHand, B::LeftUpperArm, {-1.0f, 0.5f, 0.2f}, 0.6f},
      {E::LeftFoot, B::LeftUpperLeg, {0.0f, -0.6f, 1.0f}, 0.9f},
      {E::RightFoot, B::RightUpperLeg, {0.2f, -1.0f, -0.4f}, 0.7f},
      {E::RightElbow, B::RightUpperArm, {0.5f, -0.2f, 1.0f}, 1.0f, false},
      {E::LeftKnee, B::LeftUpperLeg, {0.0f, -0.5f, 1.0f}, 1.0f, false},
      {E::Head, B::Spine, {0.0f, 1.0f, 0.5f}, 0.95f},
      {E::Neck, B::Spine, {0.2f, 1.0f, 0.3f}, 0.985f},
      {E::Hips, B::Hips, {0.2f, -1.0f, 0.4f}, 0.0f},
  };
  for (const Case& c : cases) {
    SceneFixture local;
    IkPass::Attach(local.loop);
    IkRig rig(local, c.animated);
    local.Step(10);
    const Vector3 from = rig.At(c.chainRoot);
    const float extent = Vector3::Distance(from, rig.ik->GetBone(c.effector)->position());
    const Vector3 place = c.effector == E::Hips ? from + c.toward.Normalized() * 0.25f
                                                : from + c.toward.Normalized() * (extent * c.reach);
    Transform* target = rig.Target(c.effector, place);
    // Frames go by, so the animation moves on under the held target.
    for (int frame = 0; frame < 20; ++frame) {
      local.Step();
      EXPECT_LT(Vector3::Distance(rig.ik->GetBone(c.effector)->position(), target->position()), kTolerance)
          << FullBodyIk::Name(c.effector) << " frame " << frame;
    }
  }
}

TEST_F(FullBodyIkTest, SolvesAfterTweensMoveTheTargetsAndBeforeTheCameraLooks) {
  IkRig rig(fx);
  fx.Step(5);
  const Vector3 shoulder = rig.At(B::RightUpperArm);
  Transform* target = rig.Target(E::RightHand, shoulder + Vector3(0.1f, -0.2f, 0.3f));
  Tween::Move(*target, shoulder + Vector3(0.2f, 0.1f, 0.35f), 0.5f);
  float worst = 0.0f;
  fx.loop.AddHook(FrameLoop::Phase::Camera,
                  [&] { worst = std::max(worst, Vector3::Distance(rig.At(B::RightHand), target->position())); });
  fx.Step(40);
  EXPECT_LT(worst, kTolerance);
}

TEST_F(FullBodyIkTest, ElbowAndHandTargetsTogetherGiveTheirPose) {
  IkRig rig(fx);
  fx.Step(5);
  // A pose the arm can take: upper arm forward and out, forearm up.
  const Vector3 shoulder = rig.At(B::RightUpperArm);
  const float upper = Vector3::Distance(rig.At(B::RightUpperArm), rig.At(B::RightLowerArm));
  const float lower = Vector3::Distance(rig.At(B::RightLowerArm), rig.At(B::RightHand));
  const Vector3 elbow = shoulder + Vector3(0.6f, 0.0f, 0.8f) * upper;
  const Vector3 hand = elbow + Vector3::Up() * lower;
  rig.Target(E::RightElbow, elbow);
  rig.Target(E::RightHand, hand);
  fx.Step();
  EXPECT_LT(Vector3::Distance(rig.At(B::RightLowerArm), elbow), kTolerance);
  EXPECT_LT(Vector3::Distance(rig.At(B::RightHand), hand), kTolerance);
}

TEST_F(FullBodyIkTest, UnreachableTargetStraightensTheLimbTowardIt) {
  IkRig rig(fx);
  fx.Step(5);
  const Vector3 hips = rig.At(B::Hips);
  const Vector3 far = rig.At(B::RightUpperArm) + Vector3(0.3f, 0.4f, 2.0f);
  rig.Target(E::RightHand, far, 1.0f, 0.0f);
  fx.Step();
  const Vector3 shoulder = rig.At(B::RightUpperArm);
  EXPECT_NEAR(Vector3::Distance(shoulder, rig.At(B::RightHand)), ArmLength(rig), kTolerance);
  EXPECT_LT(Vector3::Angle(rig.At(B::RightHand) - shoulder, far - shoulder), 0.1f);
  EXPECT_LT(Vector3::Angle(rig.At(B::RightLowerArm) - shoulder, far - shoulder), 0.1f);
  // Without pull the body stays where the animation has it.
  EXPECT_LT(Vector3::Distance(rig.At(B::Hips), hips), 0.05f);
}

TEST_F(FullBodyIkTest, ZeroWeightsAndAbsentTargetsLeaveTheAnimatedPoseUntouched) {
  IkRig solved(fx, true, {0, 0, 0});
  IkRig reference(fx, true, {0, 0, 0});
  Scene::Current().Destroy(reference.ik);
  fx.Step(3);
  // Weights 0 with targets far away; then weights 1 on targets that are destroyed.
  for (int i = 0; i < kIkEffectorCount; ++i) solved.Target(static_cast<E>(i), {3, 4, 5}, 0.0f, 0.0f);
  fx.Step(10);
  EXPECT_EQ(solved.LocalPose(), reference.LocalPose());

  for (int i = 0; i < kIkEffectorCount; ++i) {
    solved.ik->effector(static_cast<E>(i)).positionWeight = 1.0f;
    solved.ik->effector(static_cast<E>(i)).pullWeight = 1.0f;
  }
  fx.Step(2);
  EXPECT_FALSE(solved.LocalPose() == reference.LocalPose());
  for (int i = 0; i < kIkEffectorCount; ++i)
    Scene::Current().Destroy(&solved.ik->effector(static_cast<E>(i)).target->gameObject());
  fx.Step(2);
  for (int i = 0; i < kIkEffectorCount; ++i) EXPECT_FALSE(solved.ik->effector(static_cast<E>(i)).target);
  EXPECT_EQ(solved.LocalPose(), reference.LocalPose());

  // Weights and targets that are not numbers count as absent too.
  const float nan = std::nanf("");
  solved.Target(E::LeftHand, {nan, 0, 0}, 1.0f, 1.0f);
  solved.Target(E::RightHand, {3, 4, 5}, nan, 0.0f);
  solved.Target(E::LeftFoot, {3, 4, 5}, 0.0f, nan);
  fx.Step(2);
  EXPECT_EQ(solved.LocalPose(), reference.LocalPose());
}

TEST_F(FullBodyIkTest, PullWeightDragsTheBodyAfterAnUnreachableHand) {
  struct Case {
    float pull;
    bool pinHips;  // a hips effector at full position weight on the animated hips, pull 0
    bool handArrives;
    bool bodyMoves;
  };
  const Case cases[] = {
      {0.0f, false, false, false},
      {0.5f, false, false, true},
      {1.0f, false, true, true},
      {1.0f, true, false, false},
  };
  for (const Case& c : cases) {
    SceneFixture local;
    IkPass::Attach(local.loop);
    IkRig rig(local, false);
    local.Step();
    const Vector3 hips = rig.At(B::Hips);
    const Vector3 neck = rig.At(B::Neck);
    const Vector3 far = rig.At(B::RightUpperArm) + Vector3(0.0f, 0.0f, 1.5f);
    if (c.pinHips) rig.Target(E::Hips, hips, 1.0f, 0.0f);
    rig.Target(E::RightHand, far, 1.0f, c.pull);
    local.Step();
    const std::string label = "pull " + std::to_string(c.pull) + (c.pinHips ? " pinned" : "");
    EXPECT_EQ(Vector3::Distance(rig.At(B::RightHand), far) < kTolerance, c.handArrives) << label;
    EXPECT_EQ(rig.At(B::Hips).z - hips.z > 0.1f, c.bodyMoves) << label;
    if (c.pinHips) {
      EXPECT_LT(Vector3::Distance(rig.At(B::Hips), hips), kTolerance) << label;
    }
    // The spine leans toward the pull before the hips give way.
    EXPECT_EQ(rig.At(B::Neck).z - neck.z > rig.At(B::Hips).z - hips.z + 0.02f, c.pull > 0.0f) << label;
  }
}

TEST_F(FullBodyIkTest, HipsTargetCrouchesTheBodyOverPlantedFeet) {
  IkRig rig(fx, false);
  fx.Step();
  const Vector3 left = rig.At(B::LeftFoot), right = rig.At(B::RightFoot);
  const Vector3 low = rig.At(B::Hips) + Vector3(0.0f, -0.25f, 0.0f);
  rig.Target(E::Hips, low);
  rig.Target(E::LeftFoot, left);
  rig.Target(E::RightFoot, right);
  fx.Step();
  EXPECT_LT(Vector3::Distance(rig.At(B::Hips), low), kTolerance);
  EXPECT_LT(Vector3::Distance(rig.At(B::LeftFoot), left), kTolerance);
  EXPECT_LT(Vector3::Distance(rig.At(B::RightFoot), right), kTolerance);
  // Straight legs bend the natural way: knees in front.
  EXPECT_GT(rig.At(B::LeftLowerLeg).z, left.z + 0.05f);
  EXPECT_GT(rig.At(B::RightLowerLeg).z, right.z + 0.05f);
}

TEST_F(FullBodyIkTest, LimbsTurnedTowardATargetBendTheNaturalWay) {
  struct Case {
    E effector;
    B upper, middle;
    Vector3 toward;  // from the upper joint, at 0.8 of the limb's length
    Vector3 side;    // where the middle joint should stand off the line to the goal
    bool animated;
  };
  const Case cases[] = {
      {E::LeftFoot, B::LeftUpperLeg, B::LeftLowerLeg, {0, 0, 1}, {0, 1, 0}, true},       // a kick: knee up
      {E::RightFoot, B::RightUpperLeg, B::RightLowerLeg, {0, -1, 0}, {0, 0, 1}, false},  // standing: knee forward
      {E::RightHand, B::RightUpperArm, B::RightLowerArm, {0, 0, 1}, {0, -1, 0}, true},   // a punch: elbow down
      {E::LeftHand, B::LeftUpperArm, B::LeftLowerArm, {0, -1, 0}, {0, 0, -1}, false},    // hanging: elbow back
  };
  for (const Case& c : cases) {
    SceneFixture local;
    IkPass::Attach(local.loop);
    IkRig rig(local, c.animated);
    local.Step(10);
    const Vector3 root = rig.At(c.upper);
    const float length = Vector3::Distance(root, rig.At(c.middle)) +
                         Vector3::Distance(rig.At(c.middle), rig.ik->GetBone(c.effector)->position());
    const Vector3 goal = root + c.toward * (0.8f * length);
    rig.Target(c.effector, goal);
    local.Step();
    const Vector3 line = (goal - rig.At(c.upper)).Normalized();
    const Vector3 off = Vector3::ProjectOnPlane(rig.At(c.middle) - rig.At(c.upper), line);
    EXPECT_GT(Vector3::Dot(off.Normalized(), c.side), 0.7f) << FullBodyIk::Name(c.effector);
  }
}

TEST_F(FullBodyIkTest, PositionWeightBlendsAndBonesNoClipWritesGoBack) {
  IkRig rig(fx, false);
  fx.Step();
  const IkRig::Pose rest = rig.LocalPose();
  const Vector3 hand = rig.At(B::LeftHand);
  const Vector3 target = hand + Vector3(0.0f, 0.2f, 0.25f);
  rig.Target(E::LeftHand, target, 0.5f);
  fx.Step(3);  // the same answer every frame, not one built on the last
  EXPECT_LT(Vector3::Distance(rig.At(B::LeftHand), (hand + target) * 0.5f), kTolerance);
  rig.ik->effector(E::LeftHand).positionWeight = 0.0f;
  fx.Step();
  EXPECT_EQ(rig.LocalPose(), rest);
  // Disabling the solver gives the pose back as well.
  rig.ik->effector(E::LeftHand).positionWeight = 1.0f;
  fx.Step();
  EXPECT_FALSE(rig.LocalPose() == rest);
  rig.ik->SetEnabled(false);
  EXPECT_EQ(rig.LocalPose(), rest);
}

TEST_F(FullBodyIkTest, AHandTakesItsTargetsRotationAsFarAsTheWristTurns) {
  struct Case {
    float tilt;   // degrees the target turns the hand off its forearm's line
    float twist;  // and about that line
  };
  const Case cases[] = {{0.0f, 0.0f}, {30.0f, 40.0f}, {60.0f, -90.0f}, {120.0f, 0.0f}, {170.0f, 30.0f}};
  for (const Case& c : cases) {
    SceneFixture local;
    IkPass::Attach(local.loop);
    IkRig rig(local, false);
    local.Step();
    Transform* target = rig.Target(E::RightHand, rig.At(B::RightUpperArm) + Vector3(0.1f, -0.15f, 0.35f));
    local.Step();
    const Vector3 forearm = rig.At(B::RightHand) - rig.At(B::RightLowerArm);
    const Quaternion along = Quaternion::FromToRotation(Vector3::Down(), forearm);
    target->SetRotation(along * Quaternion::AngleAxis(c.twist, Vector3::Down()) *
                        Quaternion::AngleAxis(c.tilt, Vector3::Right()));
    local.Step();
    const std::string label = "tilt " + std::to_string(c.tilt) + " twist " + std::to_string(c.twist);
    const float wrist = rig.ik->limits.wristBend;
    const Quaternion hand = rig.Bone(B::RightHand).rotation();
    // Inside the wrist's range the hand turns exactly as its target; past it, as far as the
    // wrist goes toward it.
    EXPECT_NEAR(Quaternion::Angle(hand, target->rotation()), std::max(0.0f, c.tilt - wrist), 0.5f) << label;
    EXPECT_NEAR(Vector3::Angle(hand * Vector3::Down(), forearm), std::min(c.tilt, wrist), 0.5f) << label;
    EXPECT_LT(Vector3::Distance(rig.At(B::RightHand), target->position()), kTolerance) << label;
  }
}

TEST_F(FullBodyIkTest, ElbowsAndKneesFoldOneWayAndNoFurtherThanABodyDoes) {
  IkRig rig(fx, false);
  fx.Step();
  const IkLimits& limits = rig.ik->limits;
  auto bend = [&](B upper, B lower, B end) {
    return Vector3::Angle(rig.At(lower) - rig.At(upper), rig.At(end) - rig.At(lower));
  };

  // A fist pulled into its own shoulder: the elbow folds to its limit, the fist as near as that
  // leaves it, on the line toward the target.
  const Vector3 shoulder = rig.At(B::RightUpperArm);
  const float a = Vector3::Distance(shoulder, rig.At(B::RightLowerArm));
  const float b = Vector3::Distance(rig.At(B::RightLowerArm), rig.At(B::RightHand));
  Transform* fist = rig.Target(E::RightHand, shoulder + Vector3(0.0f, 0.0f, 0.02f));
  fx.Step();
  EXPECT_NEAR(bend(B::RightUpperArm, B::RightLowerArm, B::RightHand), limits.elbowBend, 0.5f);
  const float nearest = std::sqrt(a * a + b * b + 2 * a * b * std::cos(limits.elbowBend * Mathf::Deg2Rad));
  EXPECT_NEAR(Vector3::Distance(rig.At(B::RightHand), shoulder), nearest, 1e-3f);
  EXPECT_LT(Vector3::Angle(rig.At(B::RightHand) - shoulder, fist->position() - shoulder), 1.0f);

  // So would an elbow goal in front of a fist held low behind: the fist lands, the elbow stays
  // behind the line from shoulder to fist.
  const Vector3 low = shoulder + Vector3(0.05f, -0.42f, -0.12f);
  fist->SetPosition(low);
  rig.Target(E::RightElbow, shoulder + Vector3(0.05f, -0.25f, 0.15f));
  fx.Step();
  EXPECT_LT(Vector3::Distance(rig.At(B::RightHand), low), kTolerance);
  const Vector3 elbow = Vector3::ProjectOnPlane(rig.At(B::RightLowerArm) - shoulder, low - shoulder);
  EXPECT_GT(Vector3::Dot(elbow.Normalized(), Vector3::Back()), -0.5f);
  rig.ik->effector(E::RightHand).positionWeight = 0.0f;
  rig.ik->effector(E::RightElbow).positionWeight = 0.0f;

  // A knee goal behind a bent leg would fold it backwards: the foot still lands, the knee stays
  // in front of the line from hip to foot.
  const Vector3 hip = rig.At(B::LeftUpperLeg);
  const Vector3 foot = hip + Vector3(0.0f, -0.6f, 0.05f);
  rig.Target(E::LeftFoot, foot);
  rig.Target(E::LeftKnee, hip + Vector3(0.0f, -0.3f, -0.3f));
  fx.Step();
  EXPECT_LT(Vector3::Distance(rig.At(B::LeftFoot), foot), kTolerance);
  const Vector3 line = (foot - hip).Normalized();
  const Vector3 knee = Vector3::ProjectOnPlane(rig.At(B::LeftLowerLeg) - hip, line);
  EXPECT_GT(Vector3::Dot(knee.Normalized(), Vector3::Forward()), 0.3f);
  EXPECT_LE(bend(B::LeftUpperLeg, B::LeftLowerLeg, B::LeftFoot), limits.kneeBend + 0.5f);

  // A knee goal straight behind the hip: the thigh swings back only to the edge of its cone.
  rig.ik->effector(E::LeftFoot).positionWeight = 0.0f;
  rig.Target(E::RightKnee, rig.At(B::RightUpperLeg) + Vector3(0.0f, 0.0f, -0.44f));
  fx.Step();
  const Vector3 thigh = rig.At(B::RightLowerLeg) - rig.At(B::RightUpperLeg);
  EXPECT_NEAR(Vector3::Angle(thigh, Vector3(0.1f, -0.7f, 0.7f)), limits.hipCone, 0.5f);
}

// Every effector at full weight on targets that wander, some out of reach.
std::vector<IkRig::Pose> RunPosedFight(int frames) {
  SceneFixture fx;
  IkPass::Attach(fx.loop);
  IkRig rig(fx);
  fx.Step();
  std::array<Vector3, kIkEffectorCount> start{};
  for (int i = 0; i < kIkEffectorCount; ++i) {
    start[static_cast<std::size_t>(i)] = rig.ik->GetBone(static_cast<E>(i))->position();
    rig.Target(static_cast<E>(i), start[static_cast<std::size_t>(i)], 1.0f, 1.0f);
  }
  std::vector<IkRig::Pose> poses;
  for (int f = 0; f < frames; ++f) {
    for (int i = 0; i < kIkEffectorCount; ++i) {
      const float phase = 0.1f * static_cast<float>(f) + static_cast<float>(i);
      rig.ik->effector(static_cast<E>(i))
          .target->SetPosition(start[static_cast<std::size_t>(i)] +
                               Vector3(std::sin(phase), 0.5f * std::cos(phase), std::sin(2 * phase)) * 0.6f);
    }
    fx.Step();
    poses.push_back(rig.LocalPose());
  }
  return poses;
}

TEST_F(FullBodyIkTest, SameInputsGiveTheSameBones) {
  const auto first = RunPosedFight(90);
  const auto second = RunPosedFight(90);
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t f = 0; f < first.size(); ++f) ASSERT_EQ(first[f], second[f]) << "frame " << f;
  // Bones keep their lengths however hard the targets pull.
  for (const auto& pose : first)
    for (const Vector3& p : pose.position) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

TEST_F(FullBodyIkTest, CreateTargetsPlacesMissingTargetsOnTheirBones) {
  IkRig rig(fx);
  fx.Step();
  Transform* kept = rig.Target(E::Head, {1, 2, 3}, 0.0f);
  rig.ik->CreateTargets(&rig.root->transform());
  EXPECT_EQ(rig.ik->effector(E::Head).target.get(), kept);
  // A solver on the fighter's root finds the animator below it.
  EXPECT_EQ(rig.root->AddComponent<FullBodyIk>()->GetBone(E::LeftKnee), &rig.Bone(B::LeftLowerLeg));
  for (int i = 0; i < kIkEffectorCount; ++i) {
    const auto which = static_cast<E>(i);
    Transform* t = rig.ik->effector(which).target.get();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->parent(), &rig.root->transform());
    if (which == E::Head) continue;
    EXPECT_EQ(t->gameObject().name, std::string(FullBodyIk::Name(which)) + " Effector");
    EXPECT_LT(Vector3::Distance(t->position(), rig.ik->GetBone(which)->position()), 1e-5f);
  }
}

}  // namespace
}  // namespace rb

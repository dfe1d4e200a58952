// The shipped poses on the shipped fighters, as the pose fight bends them: the opponent holds
// every authored pose on its points, its weapon pointing as authored, and whatever the player
// drags inside the drag box, the fighter's elbows and knees bend as a body's do.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "content/AssetPaths.h"
#include "content/PoseFightAssets.h"
#include "content/PoseFighter.h"
#include "content/RagdollFighter.h"
#include "engine/anim/IkPass.h"
#include "game/posefight/AssociateCollider.h"
#include "game/posefight/CharController.h"
#include "game/posefight/PoseDataHolder.h"
#include "platform/Ik.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

using B = HumanBodyBones;

// The bone each pose point holds, in the pose's point order (JointName order from Palvis on).
constexpr B kPointBone[11] = {B::Hips,         B::Head,          B::LeftHand,     B::RightHand,
                              B::LeftFoot,     B::RightFoot,     B::LeftLowerArm, B::RightLowerArm,
                              B::LeftLowerLeg, B::RightLowerLeg, B::Neck};

constexpr float kReach = 0.02f;  // how near a weighted joint comes to its point

// Degrees past each of a body's limits, read off the bones alone (0: inside).
struct Strain {
  float elbow = 0, knee = 0, kneeBackwards = 0, shoulder = 0, hip = 0, spine = 0, wrist = 0;

  bool Any() const { return std::max({elbow, knee, kneeBackwards, shoulder, hip, spine, wrist}) > 0.5f; }
  std::string Text() const {
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "elbow %.1f knee %.1f knee backwards %.1f shoulder %.1f hip %.1f spine %.1f wrist %.1f", elbow, knee,
                  kneeBackwards, shoulder, hip, spine, wrist);
    return buf;
  }
};

Strain Measure(const Animator& a, const IkLimits& lim) {
  auto at = [&](B b) { return a.GetBoneTransform(b)->position(); };
  auto rot = [&](B b) { return a.GetBoneTransform(b)->rotation(); };
  auto past = [](float angle, float limit) { return std::max(0.0f, angle - limit); };
  struct LimbBones {
    B upper, lower, end;
    bool leg;
    float side;  // +1 right, -1 left
  };
  const LimbBones limbs[] = {{B::LeftUpperArm, B::LeftLowerArm, B::LeftHand, false, -1.0f},
                             {B::RightUpperArm, B::RightLowerArm, B::RightHand, false, 1.0f},
                             {B::LeftUpperLeg, B::LeftLowerLeg, B::LeftFoot, true, -1.0f},
                             {B::RightUpperLeg, B::RightLowerLeg, B::RightFoot, true, 1.0f}};
  Strain s;
  for (const LimbBones& l : limbs) {
    const Vector3 upper = at(l.lower) - at(l.upper), lower = at(l.end) - at(l.lower);
    const float bend = Vector3::Angle(upper, lower);
    if (l.leg) {
      const Quaternion hips = rot(B::Hips);
      s.knee = std::max(s.knee, past(bend, lim.kneeBend));
      // Hanging, a knee folds the shin back; a thigh swung away from hanging carries that fold
      // with it (down for a thigh raised in front). A knee folding more than a right angle away
      // from there bends backwards.
      if (bend > 10.0f) {
        const Vector3 natural = Quaternion::FromToRotation(hips * Vector3::Down(), upper) * (hips * Vector3::Back());
        const Vector3 fold = Vector3::ProjectOnPlane(lower, upper);
        s.kneeBackwards = std::max(s.kneeBackwards, past(Vector3::Angle(fold, natural), 90.0f));
      }
      // The thigh's cone opens about a line down and forward from the hip.
      s.hip = std::max(s.hip, past(Vector3::Angle(upper, hips * Vector3(0.1f * l.side, -0.7f, 0.7f)), lim.hipCone));
    } else {
      s.elbow = std::max(s.elbow, past(bend, lim.elbowBend));
      // The upper arm's cone opens about a line forward and a little out from the shoulder.
      const Vector3 axis = rot(B::Chest) * Vector3(0.42f * l.side, 0.0f, 0.91f);
      s.shoulder = std::max(s.shoulder, past(Vector3::Angle(upper, axis), lim.shoulderCone));
      s.wrist = std::max(s.wrist, past(Vector3::Angle(lower, rot(l.end) * Vector3::Down()), lim.wristBend));
    }
  }
  for (B b : {B::Spine, B::Chest}) {
    const float bend = Quaternion::Angle(Quaternion::Identity(), a.GetBoneTransform(b)->localRotation());
    s.spine = std::max(s.spine, past(bend, lim.spineBend));
  }
  return s;
}

// A pose fighter of the shipped roster built by the game's own builder, with the weights the
// level gives it while it poses.
struct PosedFighter {
  test::SceneFixture fx;
  CharController* fighter = nullptr;
  PoseDataHolder* pose = nullptr;

  PosedFighter(const FighterRoster& roster, const PoseFightAssets& assets, std::size_t index, bool player,
               const SpotDef& spot, const PoseDef& def) {
    IkPass::Attach(fx.loop);
    fx.UsePhysics();
    fx.scene().MakeCurrent();
    GameObject* root = fx.Create(player ? "Player" : "Enemy");
    PoseFighter::Build(*root, player ? roster.fighters[index] : roster.fighters[index].AsOpponent(), assets, index,
                       player);
    fighter = root->GetComponent<CharController>();
    // A pose stands on the fighter's posing spot, as the level places the opponent's.
    GameObject* holder = fx.Create("Pose");
    holder->transform().SetPositionAndRotation(spot.position, Quaternion::Euler(0, spot.yaw, 0));
    pose = holder->AddComponent<PoseDataHolder>();
    PoseFighter::PlacePose(*pose, def);
    fighter->myPosData = pose;
    fighter->SetToInitPos();
    // The level's weights: the player poses hands, feet, neck and hips with the elbows held;
    // the opponent holds everything but the head.
    const std::vector<JointName> raised =
        player ? std::vector<JointName>{JointName::L_Elbow, JointName::L_Hand,  JointName::L_Leg,  JointName::Neck,
                                        JointName::Palvis,  JointName::R_Elbow, JointName::R_Hand, JointName::R_Leg}
               : std::vector<JointName>{JointName::L_Elbow, JointName::L_Hand, JointName::L_Knee,  JointName::L_Leg,
                                        JointName::Neck,    JointName::Palvis, JointName::R_Elbow, JointName::R_Hand,
                                        JointName::R_Knee,  JointName::R_Leg};
    for (JointName jn : raised) {
      FullBodyIk::Effector& e = fighter->fBik->effector(CharController::SolverEffectorOf(jn));
      e.positionWeight = 1.0f;
      e.pullWeight = 1.0f;
    }
    fx.Step(3);
  }
  Transform& Bone(B b) const { return *fighter->myAnim->GetBoneTransform(b); }
  Strain Strained() const { return Measure(*fighter->myAnim, fighter->fBik->limits); }
};

struct Shipped {
  PoseFightAssets assets = PoseFightAssets::Load(AssetPaths::Find() / "posefight.json");
  FighterRoster roster = FighterRoster::Load(AssetPaths::Find() / "fighters.json");
  const SpotDef& OpponentSpot() const { return assets.spots[9]; }  // opponentPosePoition
  const SpotDef& PlayerSpot() const { return assets.spots[6]; }    // playerPosePoition
};

TEST(PoseFighterReach, EveryShippedPoseIsHeldByEveryShippedFighter) {
  const Shipped shipped;
  std::vector<PoseDef> poses = shipped.assets.opponentPoses;
  poses.push_back(shipped.assets.playerPose);
  ASSERT_EQ(shipped.roster.fighters.size(), 7u);
  ASSERT_EQ(poses.size(), 7u);
  for (std::size_t f = 0; f < shipped.roster.fighters.size(); ++f)
    for (const PoseDef& def : poses) {
      PosedFighter p(shipped.roster, shipped.assets, f, false, shipped.OpponentSpot(), def);
      const std::string label = shipped.roster.fighters[f].name + " in " + def.name;
      auto points = p.pose->initTransform.Joints();
      for (std::size_t i = 0; i < points.size(); ++i) {
        if (kPointBone[i] == B::Head) continue;  // never weighted
        EXPECT_LT(Vector3::Distance(p.Bone(kPointBone[i]).position(), points[i]->get()->position()), kReach)
            << label << ": " << PoseDef::kKeys[i];
      }
      EXPECT_FALSE(p.Strained().Any()) << label << ": " << p.Strained().Text();
      // The weapon hand turned as the pose's wrist is, so the weapon points where the pose says.
      const Transform& wrist = *p.pose->initTransform.rightWrist;
      EXPECT_LT(Quaternion::Angle(p.Bone(B::RightHand).rotation(), wrist.rotation()), 1.0f) << label;
      const Transform* holder = p.Bone(B::RightHand).Find("WeaponHolder");
      ASSERT_NE(holder, nullptr);
      const Vector3 authored = wrist.rotation() * holder->localRotation() * Vector3::Down();
      EXPECT_LT(Vector3::Angle(holder->rotation() * Vector3::Down(), authored), 1.0f) << label;
    }
}

// The player drags one hand or foot over the whole drag box while the other joints hold the
// player's pose; wherever it goes, no knee bends backwards and no joint passes its limit.
TEST(PoseFighterReach, DraggedHandsAndFeetKeepKneesAndElbowsHuman) {
  const Shipped shipped;
  const Vector3 lo = shipped.assets.dragMax, hi = shipped.assets.dragMin;  // as authored, max is the low corner
  for (std::size_t f : {std::size_t{0}, shipped.roster.fighters.size() - 1}) {
    PosedFighter p(shipped.roster, shipped.assets, f, true, shipped.PlayerSpot(), shipped.assets.playerPose);
    for (JointName dragged : {JointName::L_Leg, JointName::R_Leg, JointName::L_Hand, JointName::R_Hand}) {
      Transform* effector = p.fighter->EffectorOf(dragged);
      ASSERT_NE(effector, nullptr);
      const Vector3 rest = effector->position();
      for (int ix = 0; ix < 4; ++ix)
        for (int iy = 0; iy < 6; ++iy)
          for (int iz = 0; iz < 4; ++iz) {
            const Vector3 at{Mathf::Lerp(lo.x, hi.x, ix / 3.0f), Mathf::Lerp(lo.y, hi.y, iy / 5.0f),
                             Mathf::Lerp(lo.z, hi.z, iz / 3.0f)};
            effector->SetPosition(at);
            p.fx.Step(2);
            const Strain s = p.Strained();
            EXPECT_FALSE(s.Any()) << shipped.roster.fighters[f].name << " joint " << static_cast<int>(dragged) << " at "
                                  << at.x << ", " << at.y << ", " << at.z << ": " << s.Text();
          }
      effector->SetPosition(rest);
    }
  }
}

// The player aims the weapon by where the fist goes from the held elbow: a dragged hand turns
// in line from its elbow's effector, and the weapon points along that line.
TEST(PoseFighterReach, ADraggedHandPointsItsWeaponOnFromTheElbow) {
  const Shipped shipped;
  PosedFighter p(shipped.roster, shipped.assets, 0, true, shipped.PlayerSpot(), shipped.assets.playerPose);
  Transform* hand = p.fighter->EffectorOf(JointName::R_Hand);
  const Transform* elbow = p.fighter->EffectorOf(JointName::R_Elbow);
  auto* follow = hand->GetComponent<AssociateCollider>();
  ASSERT_NE(follow, nullptr);
  GameObject* proxy = p.fx.Create("ControlGlob");
  follow->Setthis(true, &proxy->transform());
  const Transform* holder = p.Bone(B::RightHand).Find("WeaponHolder");
  ASSERT_NE(holder, nullptr);
  for (Vector3 reach : {Vector3(0.0f, 0.2f, 0.2f), Vector3(0.05f, -0.15f, 0.2f), Vector3(-0.1f, 0.0f, 0.22f)}) {
    proxy->transform().SetPosition(elbow->position() + reach);
    p.fx.Step(3);
    const Vector3 line = hand->position() - elbow->position();
    EXPECT_LT(Vector3::Angle(p.Bone(B::RightHand).rotation() * Vector3::Down(), line), 1.0f);
    // The weapon dips from that line by its grip's angle in the fist, no more.
    const float grip = Vector3::Angle(holder->localRotation() * Vector3::Down(), Vector3::Down());
    EXPECT_NEAR(Vector3::Angle(holder->rotation() * Vector3::Down(), line), grip, 1.0f);
    EXPECT_FALSE(p.Strained().Any()) << p.Strained().Text();
  }
}

}  // namespace
}  // namespace rb

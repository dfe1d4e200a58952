// The posable fighter: weight fades, taking and recording poses, control circles.
#include <gtest/gtest.h>

#include "game/posefight/PoseDataHolder.h"
#include "support/AllocationCounter.h"
#include "support/PoseFightFixture.h"

namespace rb {
namespace {

using PoseFighterTest = test::PoseFightFixture;

float PositionWeight(CharController& c, JointName jn) {
  return c.fBik->effector(CharController::SolverEffectorOf(jn)).positionWeight;
}

TEST_F(PoseFighterTest, TheLaterOfTwoOverlappingWeightFadesDecides) {
  CharController* c = BuildFighter(true);
  for (int e = 0; e < kIkEffectorCount; ++e) c->fBik->effector(static_cast<IkEffector>(e)).positionWeight = 1.0f;
  c->DisableAllEffectors();
  Step(6);  // 0.1 s into the fade to 0
  const float low = PositionWeight(*c, JointName::L_Hand);
  EXPECT_LT(low, 1.0f);
  c->SetEffectorWeight(JointName::L_Hand, 1, 1);
  float last = low;
  for (int i = 0; i < 60; ++i) {
    Step();
    const float w = PositionWeight(*c, JointName::L_Hand);
    EXPECT_GE(w, last - 1e-5f) << "frame " << i << ": the older fade to 0 must not pull it down";
    last = w;
  }
  EXPECT_NEAR(PositionWeight(*c, JointName::L_Hand), 1.0f, 1e-4f);
  EXPECT_NEAR(PositionWeight(*c, JointName::R_Hand), 0.0f, 1e-4f) << "the other joints faded out";

  // Nothing is addressed by None or a value outside the table.
  c->SetEffectorWeight(JointName::None, 0, 0);
  c->SetEffectorWeight(static_cast<JointName>(12), 0, 0);
  StepSeconds(1.2f);
  EXPECT_NEAR(PositionWeight(*c, JointName::L_Hand), 1.0f, 1e-4f);
}

// Every change of pose fades two weights on each joint; in a fight that happens every few
// seconds, so once the first fades have run the next ones take no heap memory.
TEST_F(PoseFighterTest, WeightFadesAfterTheFirstTakeNoHeapMemory) {
  CharController* c = BuildFighter(true);
  auto changePose = [c] {
    c->SetEffectorWeight(JointName::L_Hand, 1, 1);
    c->SetEffectorWeight(JointName::R_Leg, 0.5f, 1);
    c->DisableAllEffectors();
  };
  changePose();
  StepSeconds(1.2f);
  test::AllocationCounter::Start();
  changePose();
  EXPECT_EQ(test::AllocationCounter::Stop(), 0);
  StepSeconds(1.2f);
  EXPECT_NEAR(PositionWeight(*c, JointName::L_Hand), 0.0f, 1e-4f) << "the later fade decides";

  // The fades end with the fighter that started them.
  Ref<FullBodyIk> solver = c->fBik;
  FullBodyIk::Effector& hand = solver->effector(CharController::SolverEffectorOf(JointName::L_Hand));
  c->SetEffectorWeight(JointName::L_Hand, 1, 1);
  Step();
  scene().Destroy(c);  // the controller alone; the solver stays on the fighter
  Step();
  hand.positionWeight = 0.25f;
  StepSeconds(1.2f);
  ASSERT_TRUE(solver);
  EXPECT_FLOAT_EQ(hand.positionWeight, 0.25f);
}

TEST_F(PoseFighterTest, APoseRecordedAndTakenAgainPutsRootAndEffectorsBack) {
  CharController* c = BuildFighter(true);
  c->transform().SetPositionAndRotation({1, 0, 2}, Quaternion::Euler(0, 30, 0));
  Step();
  PoseDataHolder* pose = Create("Pose")->AddComponent<PoseDataHolder>();
  pose->createPositions = true;
  pose->OnValidate();
  c->myPosData = pose;

  c->ValidateInitPosSet();
  EXPECT_EQ(pose->initTransform.standPos->position(), Vector3{}) << "nothing asked, nothing recorded";
  c->setInitPos = true;
  c->ValidateInitPosSet();
  const Vector3 hand = c->jointsData.rightWrist->position();
  EXPECT_FALSE(c->setInitPos);
  EXPECT_EQ(pose->initTransform.rightWrist->position(), hand);
  c->transform().SetPosition({5, 0, 5});
  c->ValidateInitPosSet();  // the one request is spent
  EXPECT_EQ(pose->initTransform.standPos->position(), (Vector3{1, 0, 2}));

  c->jointsData.rightWristEffector->SetLocalScale({2, 2, 2});
  c->SetToInitPos();
  EXPECT_LT(Vector3::Distance(c->transform().position(), {1, 0, 2}), 1e-5f);
  EXPECT_LT(Quaternion::Angle(c->transform().rotation(), Quaternion::Euler(0, 30, 0)), 0.01f);
  EXPECT_LT(Vector3::Distance(c->jointsData.rightWristEffector->position(), hand), 1e-4f);
  EXPECT_EQ(c->jointsData.rightWristEffector->localScale(), Vector3::One());
}

TEST_F(PoseFighterTest, AFighterWithoutAStoredPoseGetsNoCirclesAndStaysPut) {
  CharController* c = BuildFighter(false);  // the opponent's pose is the level's to give
  ASSERT_FALSE(c->myPosData);
  c->transform().SetPosition({3, 0, 1});
  c->SetToInitPos();
  c->SetControlCircle(JointName::R_Hand);
  EXPECT_EQ(c->transform().position(), (Vector3{3, 0, 1}));
  EXPECT_TRUE(c->myCircles.empty());
  EXPECT_TRUE(handler->sPOutlines.empty());
}

TEST_F(PoseFighterTest, CreatingPosePointsKeepsThoseAlreadyThere) {
  PoseDataHolder* pose = Create("Pose")->AddComponent<PoseDataHolder>();
  Transform* stand = PoseDataHolder::GetNewTransform(&pose->transform(), "Mine");
  Transform* hips = PoseDataHolder::GetNewTransform(stand, "MyHips");
  pose->initTransform.standPos = stand;
  pose->initTransform.hips = hips;
  pose->createPositions = true;
  pose->OnValidate();
  EXPECT_FALSE(pose->createPositions);
  EXPECT_EQ(pose->initTransform.standPos.get(), stand);
  EXPECT_EQ(pose->initTransform.hips.get(), hips);
  ASSERT_TRUE(pose->initTransform.neck);
  EXPECT_EQ(pose->initTransform.neck->parent(), stand);
  EXPECT_EQ(pose->initTransform.neck->gameObject().name, "Neck");
  EXPECT_EQ(stand->childCount(), 11);
}

}  // namespace
}  // namespace rb

// The single reaction lock of the fight, the limb's temporary pose joint and the torso's push.
#include "game/ragdoll/Reaction.h"
#include "game/ragdoll/ReactionHandler.h"
#include "tests/game/ragdoll/FightWorld.h"

namespace rb {
namespace {

// The part's joints that are switched on, in the part's order.
std::vector<ConfigurableJoint*> SwitchedOn(GameObject* part) {
  std::vector<ConfigurableJoint*> on;
  for (ConfigurableJoint* j : part->GetComponents<ConfigurableJoint>())
    if (j->enabled()) on.push_back(j);
  return on;
}

// How far its object has turned from `from`, before each fixed step.
class TurnRecorder : public Component {
 public:
  Quaternion from = Quaternion::Identity();
  std::vector<float> degrees;
  void FixedUpdate() override { degrees.push_back(Quaternion::Angle(from, transform().rotation())); }
};

class ReactionWorld : public test::FightWorld {
 public:
  GameObject* Part(const char* name, Vector3 at) {
    GameObject* g = Create(name);
    g->transform().SetPosition(at);
    g->AddComponent<BoxCollider>()->size = {0.3f, 0.3f, 0.3f};
    auto* body = g->AddComponent<Rigidbody>();
    body->useGravity = false;
    body->mass = 2.0f;
    return g;
  }
  // Added while its object is inactive, so that it starts switched off as a template's does.
  ReactionHandler* Handler(GameObject* part, ReactionType type) {
    part->SetActive(false);
    auto* h = part->AddComponent<ReactionHandler>();
    h->SetEnabled(false);
    h->myReactionType = type;
    part->SetActive(true);
    return h;
  }
  // The reaction table with the arms' template joint (switched off, as authored), posing the
  // limb toward `target` with a stiff drive.
  ConfigurableJoint* ArmsTemplate(Quaternion target) {
    GameObject* holder = Create("Reaction");
    auto* table = holder->AddComponent<Reaction>();
    GameObject* templ = Create("Arms", &holder->transform());
    auto* pose = templ->AddComponent<ConfigurableJoint>();
    pose->SetEnabled(false);
    pose->targetRotation = target;
    // Two drives of their own, so a copy that mixes them up shows.
    pose->angularXDrive = JointDrive{900.0f, 9.0f};
    pose->angularYZDrive = JointDrive{700.0f, 7.0f};
    table->bodyPartConfigJoints.push_back(
        {"TargetConfigurableJointArms", BodyPartType::TargetConfigurableJointArms, pose});
    return pose;
  }
  // Runs frames until `seconds` of game time have passed since `from`.
  void StepGameTime(double from, double seconds) {
    StepUntil([&] { return Time::time - from >= seconds; });
  }
};

TEST(ReactionLock, OneReactionAtATimeForAQuarterSecondOfGameTime) {
  ReactionWorld w;
  ReactionHandler* first = w.Handler(w.Part("Chest", {0, 1, 0}), ReactionType::ValueReaction);
  ReactionHandler* second = w.Handler(w.Part("Head", {2, 1, 0}), ReactionType::ValueReaction);
  w.Step();

  const double start = Time::time;
  first->SetEnabled(true);
  EXPECT_TRUE(CharacterExtension::isReacting);
  EXPECT_FLOAT_EQ(TimeScaleHandler::targetTimeScale, ReactionHandler::kSlowMotionScale);

  // A second part struck meanwhile gives up at once and puts the time-scale target back.
  second->SetEnabled(true);
  EXPECT_FALSE(second->enabled());
  EXPECT_FLOAT_EQ(TimeScaleHandler::targetTimeScale, 1.0f);
  EXPECT_FLOAT_EQ(TimeScaleHandler::speed, 1.0f);
  EXPECT_TRUE(first->enabled());

  w.StepGameTime(start, 0.2);
  EXPECT_TRUE(CharacterExtension::isReacting);
  EXPECT_TRUE(first->enabled());
  w.StepGameTime(start, 0.27);
  EXPECT_FALSE(CharacterExtension::isReacting);
  EXPECT_FALSE(first->enabled());
  EXPECT_FLOAT_EQ(TimeScaleHandler::targetTimeScale, 1.0f);

  // Free again: the next hit reacts.
  second->SetEnabled(true);
  EXPECT_TRUE(second->enabled());
  EXPECT_TRUE(CharacterExtension::isReacting);
}

TEST(ReactionLock, LimbIsYankedByATemplateJointForTheFirstPhaseOnly) {
  ReactionWorld w;
  ConfigurableJoint* pose = w.ArmsTemplate(Quaternion::Euler(-60, 0, 0));
  pose->axis = {0, 0, 1};
  pose->anchor = {0.05f, 0, 0};
  pose->connectedAnchor = {-0.25f, 0, 0};
  ASSERT_NE(Reaction::Instance(), nullptr);

  GameObject* shoulder = w.Part("Chest", {0, 1.4f, 0});
  GameObject* arm = w.Part("LeftUpperArm", {-0.3f, 1.4f, 0});
  auto* own = arm->AddComponent<ConfigurableJoint>();
  own->connectedBody = shoulder->GetComponent<Rigidbody>();
  ReactionHandler* h = w.Handler(arm, ReactionType::ComponentReaction);
  h->bodyPartType = BodyPartType::TargetConfigurableJointArms;
  w.Step();

  const double start = Time::time;
  h->SetEnabled(true);
  std::vector<ConfigurableJoint*> joints = arm->GetComponents<ConfigurableJoint>();
  ASSERT_EQ(joints.size(), 2u);
  ConfigurableJoint* added = h->reactionJoint();
  ASSERT_NE(added, nullptr);
  EXPECT_NE(added, own);
  EXPECT_EQ(added->targetRotation, pose->targetRotation);
  EXPECT_EQ(added->angularXDrive.positionSpring, 900.0f);
  EXPECT_EQ(added->angularXDrive.positionDamper, 9.0f);
  EXPECT_EQ(added->angularYZDrive.positionSpring, 700.0f);
  EXPECT_EQ(added->angularYZDrive.positionDamper, 7.0f);
  EXPECT_EQ(added->axis, pose->axis);
  EXPECT_EQ(added->anchor, pose->anchor);
  EXPECT_EQ(added->connectedAnchor, pose->connectedAnchor);
  // The limb's own joint keeps holding it to the body.
  EXPECT_EQ(own->connectedBody.get(), shoulder->GetComponent<Rigidbody>());

  w.StepGameTime(start, 0.12);
  EXPECT_EQ(h->reactionJoint(), nullptr);
  EXPECT_EQ(SwitchedOn(arm), std::vector<ConfigurableJoint*>{own});
  EXPECT_TRUE(CharacterExtension::isReacting);
  w.StepGameTime(start, 0.27);
  EXPECT_FALSE(CharacterExtension::isReacting);
  EXPECT_EQ(SwitchedOn(arm), std::vector<ConfigurableJoint*>{own});

  // The next hit poses the limb with the same joint, switched on again with the template's
  // settings, and lets it go after the first phase again.
  const double again = Time::time;
  h->SetEnabled(true);
  EXPECT_EQ(h->reactionJoint(), added);
  EXPECT_EQ(arm->GetComponents<ConfigurableJoint>().size(), 2u);
  EXPECT_EQ(SwitchedOn(arm), (std::vector<ConfigurableJoint*>{own, added}));
  EXPECT_EQ(added->targetRotation, pose->targetRotation);
  w.StepGameTime(again, 0.12);
  EXPECT_EQ(SwitchedOn(arm), std::vector<ConfigurableJoint*>{own});
}

// The limb's turn over the first fixed steps of the last of these hits, each struck from the
// arm at rest in that pose with the slow motion of the hit before eased off.
std::vector<float> TurnOfLastHit(const std::vector<Quaternion>& poses) {
  ReactionWorld w;
  w.ArmsTemplate(Quaternion::Euler(-60, 0, 25));

  GameObject* shoulder = w.Part("Chest", {0, 1.4f, 0});
  shoulder->GetComponent<Rigidbody>()->isKinematic = true;
  GameObject* arm = w.Part("LeftUpperArm", {-0.3f, 1.4f, 0});
  arm->AddComponent<ConfigurableJoint>()->connectedBody = shoulder->GetComponent<Rigidbody>();
  ReactionHandler* h = w.Handler(arm, ReactionType::ComponentReaction);
  h->bodyPartType = BodyPartType::TargetConfigurableJointArms;
  auto* turn = arm->AddComponent<TurnRecorder>();
  auto* body = arm->GetComponent<Rigidbody>();
  w.Step();
  for (const Quaternion& start : poses) {
    w.StepUntil([] { return Time::timeScale == 1.0f && !CharacterExtension::isReacting; });
    arm->transform().SetPositionAndRotation({-0.3f, 1.4f, 0}, start);
    body->SetVelocity({0, 0, 0});
    body->SetAngularVelocity({0, 0, 0});
    turn->from = start;
    turn->degrees.clear();
    h->SetEnabled(true);
    w.StepUntil([&] { return turn->degrees.size() >= 6; });
  }
  return {turn->degrees.begin(), turn->degrees.begin() + 6};
}

// A hit reacts the same whether its limb's reaction joint is new or kept from an earlier hit
// in another pose: the kept one takes the limb's pose afresh, as a new joint does (one that
// held on to the earlier pose would first pull the limb the 40 degrees back to it).
TEST(ReactionLock, KeptReactionJointYanksTheLimbAsANewOneDoes) {
  const Quaternion raised = Quaternion::Euler(0, 0, 40), level = Quaternion::Identity();
  const std::vector<float> fresh = TurnOfLastHit({raised});
  const std::vector<float> kept = TurnOfLastHit({level, raised});
  EXPECT_GT(fresh.back(), 10.0f);
  // Only the fixed steps' lengths may differ a little (the slow motion eases frame by frame).
  for (std::size_t i = 0; i < fresh.size(); ++i) EXPECT_NEAR(fresh[i], kept[i], 0.5f) << "step " << i;
}

TEST(ReactionLock, ObstaclesReversedPushIsDoubledOnce) {
  ReactionWorld w;
  GameObject* chest = w.Part("Chest", {0, 1.4f, 0});
  auto* torsoJoint = chest->AddComponent<ConfigurableJoint>();
  GameObject* head = w.Part("Head", {0, 1.8f, 0});
  ReactionHandler* h = w.Handler(head, ReactionType::ValueReaction);
  h->addForceToSpine = true;
  h->forceToSpine = {3.0f, 0.0f, 0.0f};
  h->spineJoint = torsoJoint;
  Rigidbody* torso = chest->GetComponent<Rigidbody>();
  w.Step();

  h->getOppositeForce = true;
  double start = Time::time;
  h->SetEnabled(true);
  EXPECT_NEAR(torso->velocity().x, -2.0f * 3.0f / torso->mass, 1e-3f);
  EXPECT_FALSE(h->getOppositeForce);
  w.StepGameTime(start, 0.3);
  ASSERT_FALSE(h->enabled());

  torso->SetVelocity({});
  w.Step();
  start = Time::time;
  h->SetEnabled(true);
  EXPECT_NEAR(torso->velocity().x, 3.0f / torso->mass, 1e-3f);
  w.StepGameTime(start, 0.3);
}

}  // namespace
}  // namespace rb

// Arena obstacles: a body part that falls onto a hurdle takes one hit counted for the other
// side, fight or no fight; nothing counts during a reaction; only the nearest jointed hit part
// is struck; the struck part's reaction pushes the way getOpp says.
#include <gtest/gtest.h>

#include "HitPartScene.h"
#include "game/core/GameManager.h"
#include "game/ragdoll/HurdleController.h"
#include "game/ragdoll/ReactionHandler.h"
#include "support/ClassWide.h"

namespace rb {
namespace {

struct HurdleScene : test::HitPartScene {
  HurdleScene() { test::ResetClassWide(); }

  // A slab whose top is at y = 0.2.
  HurdleController* Hurdle(float damage, bool getOpp) {
    GameObject* g = Create("Hurdle");
    g->AddComponent<BoxCollider>()->size = {2, 0.4f, 2};
    auto* h = g->AddComponent<HurdleController>();
    h->myInfo.damage = damage;
    h->getOpp = getOpp;
    return h;
  }

  // A reaction that starts only when something enables it.
  static ReactionHandler* DormantReaction(GameObject* part) {
    part->SetActive(false);
    auto* r = part->AddComponent<ReactionHandler>();
    r->SetEnabled(false);
    part->SetActive(true);
    return r;
  }
};

class HurdleSide : public ::testing::TestWithParam<bool> {};

TEST_P(HurdleSide, FallingPartTakesOneHitForTheOtherSideBeforeTheFight) {
  const bool isPlayer = GetParam();
  HurdleScene s;
  HurdleController* hurdle = s.Hurdle(7.0f, false);
  hurdle->myInfo.isPlayer = isPlayer;  // must be rewritten by the contact
  CharacterExtension* fighter = s.Fighter("Fighter", isPlayer);
  s.Part(fighter, "Shin", {0, 0.6f, 0});

  ASSERT_TRUE(s.StepUntil([&] { return s.Health(fighter) < 100.0f; }, 120));
  s.Step(30);  // resting on the hurdle is not a new contact
  EXPECT_FLOAT_EQ(s.Health(fighter), 93.0f);
  EXPECT_EQ(hurdle->myInfo.isPlayer, !isPlayer);
  ASSERT_EQ(hurdle->configurableJoints.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(BothSides, HurdleSide, ::testing::Bool());

TEST(HurdleContact, NothingCountsWhileAReactionRuns) {
  HurdleScene s;
  HurdleController* hurdle = s.Hurdle(7.0f, false);
  CharacterExtension* fighter = s.Fighter("Fighter", true);
  s.Part(fighter, "Shin", {0, 0.6f, 0});
  CharacterExtension::isReacting = true;
  s.Step(60);
  EXPECT_FLOAT_EQ(s.Health(fighter), 100.0f);
  EXPECT_TRUE(hurdle->configurableJoints.empty());
}

struct NearestCase {
  const char* name;
  bool touchedHasHitObject;
  bool touchedReacts;  // else its parent part does
};

class HurdleNearest : public ::testing::TestWithParam<NearestCase> {};

TEST_P(HurdleNearest, StrikesOnlyTheNearestJointedHitPart) {
  const NearestCase& c = GetParam();
  HurdleScene s;
  HurdleController* hurdle = s.Hurdle(5.0f, true);
  CharacterExtension* fighter = s.Fighter("Fighter", false);
  GameObject* thigh = s.Part(fighter, "Thigh", {0, 3, 0}, true, /*gravity=*/false);
  GameObject* shin = s.Part(fighter, "Shin", {0, 0.6f, 0}, c.touchedHasHitObject, true, &thigh->transform());
  ReactionHandler* thighReaction = HurdleScene::DormantReaction(thigh);
  ReactionHandler* shinReaction = HurdleScene::DormantReaction(shin);

  ASSERT_TRUE(s.StepUntil([&] { return s.Health(fighter) < 100.0f; }, 120));
  EXPECT_FLOAT_EQ(s.Health(fighter), 95.0f);
  EXPECT_EQ(shinReaction->enabled(), c.touchedReacts);
  EXPECT_EQ(thighReaction->enabled(), !c.touchedReacts);
  EXPECT_TRUE(CharacterExtension::isReacting);
  // Every joint from the touched part up, nearest first.
  ASSERT_EQ(hurdle->configurableJoints.size(), 2u);
  EXPECT_EQ(hurdle->configurableJoints[0].get(), shin->GetComponent<ConfigurableJoint>());
  EXPECT_EQ(hurdle->configurableJoints[1].get(), thigh->GetComponent<ConfigurableJoint>());
}

INSTANTIATE_TEST_SUITE_P(Cases, HurdleNearest,
                         ::testing::Values(NearestCase{"TouchedPartIsHit", true, true},
                                           NearestCase{"JointWithoutHitPartPassesToParent", false, false}),
                         [](const auto& p) { return std::string(p.param.name); });

struct PushCase {
  const char* name;
  bool getOpp;
  float expectedSign;  // of the spine's push along x
};

class HurdlePush : public ::testing::TestWithParam<PushCase> {};

TEST_P(HurdlePush, StruckPartsReactionPushesTheWayGetOppSays) {
  const PushCase& c = GetParam();
  HurdleScene s;
  s.Hurdle(2.0f, c.getOpp);
  CharacterExtension* fighter = s.Fighter("Fighter", true);
  GameObject* spine = s.Part(fighter, "Spine", {5, 3, 0}, true, /*gravity=*/false);
  GameObject* shin = s.Part(fighter, "Shin", {0, 0.6f, 0});
  ReactionHandler* reaction = HurdleScene::DormantReaction(shin);
  reaction->myReactionType = ReactionType::ValueReaction;
  reaction->addForceToSpine = true;
  reaction->forceToSpine = {1, 0, 0};
  reaction->spineJoint = spine->GetComponent<ConfigurableJoint>();

  ASSERT_TRUE(s.StepUntil([&] { return reaction->enabled(); }, 120));
  s.Step(2);
  const float vx = spine->GetComponent<Rigidbody>()->velocity().x;
  EXPECT_GT(vx * c.expectedSign, 0.5f) << vx;
}

INSTANTIATE_TEST_SUITE_P(Cases, HurdlePush,
                         ::testing::Values(PushCase{"GetOppKeepsThePush", true, 1.0f},
                                           PushCase{"NoGetOppReversesIt", false, -1.0f}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace rb

// The fighter roster and what the template builds: the parts the fight's rules rely on.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "content/AssetPaths.h"
#include "content/RagdollFighter.h"
#include "game/ragdoll/AnimCopier.h"
#include "game/ragdoll/EnemyAI.h"
#include "game/ragdoll/HitObject.h"
#include "game/ragdoll/PlayerController.h"
#include "game/ragdoll/ReactionHandler.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

TEST(FighterRoster, ShippedRosterHoldsSixOrMoreDistinctDesigns) {
  test::LogCapture logs;
  const FighterRoster roster = FighterRoster::Load(AssetPaths::Find() / "fighters.json");
  EXPECT_TRUE(logs.errors.empty());
  ASSERT_GE(roster.fighters.size(), 6u);
  std::set<std::string> names;
  std::set<float> healths, speeds, builds;
  for (const FighterDesign& d : roster.fighters) {
    names.insert(d.name);
    healths.insert(d.health);
    speeds.insert(d.forwardSpeed);
    builds.insert(d.bulk * 10.0f + d.height);
  }
  EXPECT_EQ(names.size(), roster.fighters.size());
  EXPECT_GE(healths.size(), 4u);
  EXPECT_GE(speeds.size(), 4u);
  EXPECT_GE(builds.size(), 4u);
}

// Properties of the shipped roster the fist fight depends on. The opponent presses in (its
// walk carries it forwards) but stops at a body's depth, so its kinematic root never drives
// through the player's. The fighters stand equally tall in every mode; in the fist fight the
// opponent's body is built smaller, so a player who keeps just beyond its reach lands blows
// that it cannot answer, while one who stands or walks in trades blows it wins.
TEST(FighterRoster, ShippedOpponentsPressInStopShortAndReachLessThanThePlayer) {
  const FighterRoster roster = FighterRoster::Load(AssetPaths::Find() / "fighters.json");
  for (const FighterDesign& d : roster.fighters) {
    const FighterDesign& o = d.AsOpponent();
    EXPECT_GT(0.75f * o.forwardSpeed - 0.25f * o.backwardSpeed, 0.0f) << d.name;
    EXPECT_GT(o.closestApproach, 0.3f) << d.name;
    EXPECT_NEAR(d.height, roster.fighters.front().height, 0.005f) << d.name;
    EXPECT_NEAR(o.height, d.height, 0.005f) << d.name;
    const FighterProportions mine = d.FistProportions(), its = o.FistProportions();
    EXPECT_LT(its.upperArmLength + its.lowerArmLength, 0.9f * (mine.upperArmLength + mine.lowerArmLength)) << d.name;
  }
}

TEST(FighterRoster, UnusableFileGivesOneErrorAndTheShippedFighters) {
  const FighterRoster shipped = FighterRoster::Load(AssetPaths::Find() / "fighters.json");
  test::TempDir dir;
  const auto file = dir.path() / "fighters.json";
  for (const char* text :
       {"{ not json", R"({"fighters": []})", R"({"fighters": [{"name": "X", "health": -5}])",
        R"({"fighters": [{"name": "X", "waitBetAction": [2, 1]}]})", R"({"fighters": [{"name": "X", "opponent": 5}]})",
        R"({"fighters": [{"name": "X", "opponent": {"kickDamage": -1}}]})",
        R"({"fighters": [{"name": "X", "opponent": {"opponent": {}}}]})"}) {
    std::ofstream(file) << text;
    test::LogCapture logs;
    const FighterRoster roster = FighterRoster::Load(file);
    EXPECT_EQ(logs.errors.size(), 1u) << text;
    ASSERT_EQ(roster.fighters.size(), shipped.fighters.size()) << text;
    for (std::size_t i = 0; i < shipped.fighters.size(); ++i) {
      EXPECT_EQ(roster.fighters[i].name, shipped.fighters[i].name);
      EXPECT_EQ(roster.fighters[i].AsOpponent().health, shipped.fighters[i].AsOpponent().health);
    }
  }
}

// The opponent's template takes its own authored values over the design's; the player's
// fighter keeps the design's.
TEST(FighterRoster, OpponentValuesOverrideTheDesignForTheOpponentTemplateOnly) {
  const auto doc = json::Parse(R"({"name": "X", "health": 300, "punchDamage": 9, "kickDamage": 12,
      "forwardSpeed": 0.9, "backwardSpeed": 0.7, "waitBetIdle": [0.2, 0.5],
      "opponent": {"health": 120, "kickDamage": 20, "forwardSpeed": 0.25, "backwardSpeed": 1.0, "reach": 0.75}})");
  ASSERT_TRUE(doc);
  std::string error;
  const auto design = FighterDesign::FromJson(*doc, &error);
  ASSERT_TRUE(design) << error;
  const FighterDesign& opponent = design->AsOpponent();
  EXPECT_EQ(design->health, 300.0f);
  EXPECT_EQ(design->kickDamage, 12.0f);
  EXPECT_EQ(opponent.health, 120.0f);
  EXPECT_EQ(opponent.kickDamage, 20.0f);
  EXPECT_EQ(opponent.punchDamage, 9.0f);  // not authored for the opponent: the design's
  EXPECT_EQ(opponent.waitBetIdle, (Vector2{0.2f, 0.5f}));
  EXPECT_EQ(opponent.name, "X");
  EXPECT_EQ(design->reach, 1.0f);
  EXPECT_EQ(opponent.height, design->height);  // the pose and ninja fights build it as tall
  const FighterDesign plain;
  EXPECT_EQ(&plain.AsOpponent(), &plain);

  test::SceneFixture f;
  f.UsePhysics();
  RagdollFighter::PrepareScene(f.scene());
  const GunCatalogue guns = GunCatalogue::Defaults();
  struct Case {
    bool player;
    float health, kick, forward, backward;
  };
  std::vector<float> heads;  // each fist-fight body's head above its root, as built
  for (const Case& c : {Case{true, 300, 12, 0.9f, 0.7f}, Case{false, 120, 20, 0.25f, 1.0f}}) {
    const Template t =
        c.player ? RagdollFighter::PlayerTemplate(*design, guns) : RagdollFighter::EnemyTemplate(*design, guns);
    GameObject* root = t.Instantiate();
    CharacterExtension* fighter = root->GetComponent<CharacterExtension>();
    ASSERT_NE(fighter, nullptr);
    EXPECT_EQ(fighter->myHealthInfo.myHealth, c.health) << c.player;  // as authored: no frame has run
    EXPECT_EQ(fighter->forwardSpeedMultiplier, c.forward) << c.player;
    EXPECT_EQ(fighter->backwardSpeedMultiplier, c.backward) << c.player;
    std::set<float> damages;
    for (HitObject* h : root->GetComponentsInChildren<HitObject>(true))
      if (h->myInfo.hitter) damages.insert(h->myInfo.damage);
    EXPECT_EQ(damages, (std::set<float>{9.0f, c.kick})) << c.player;
    heads.push_back(root->transform().FindDeep("Head")->position().y - root->transform().position().y);
  }
  ASSERT_EQ(heads.size(), 2u);
  EXPECT_NEAR(heads[1] / heads[0], 0.75f, 0.02f) << "the opponent's fist-fight body is built to its reach";
}

TEST(RagdollFighterTemplate, BuildsTheBodyTheFightRulesReadFrom) {
  test::SceneFixture f;
  f.UsePhysics();
  RagdollFighter::PrepareScene(f.scene());
  const GunCatalogue guns = GunCatalogue::Defaults();
  GameObject* root = RagdollFighter::PlayerTemplate(FighterDesign{}, guns).Instantiate({0, 0, -2}, {});
  auto* fighter = root->GetComponent<PlayerController>();
  ASSERT_NE(fighter, nullptr);
  EXPECT_TRUE(fighter->isPlayer);
  EXPECT_TRUE(root->GetComponent<Rigidbody>()->isKinematic);

  // The turn-around averages every child but the last: the overhead display.
  Transform& t = root->transform();
  ASSERT_GE(t.childCount(), 2);
  EXPECT_EQ(t.GetChild(t.childCount() - 1)->gameObject().name, "Overhead");
  EXPECT_TRUE(fighter->pointForRay && fighter->targetCam && fighter->myHealthInfo.myAnim);
  EXPECT_TRUE(fighter->myHealthInfo.myHealthShower && fighter->myHealthInfo.myNameTxt && fighter->hitSplash);
  EXPECT_TRUE(fighter->rotatingTransforms.forward && fighter->rotatingTransforms.backward);

  int strikers = 0, spines = 0;
  const auto hits = root->GetComponentsInChildren<HitObject>(true);
  ASSERT_GE(hits.size(), 15u);
  EXPECT_EQ(fighter->joints.size(), hits.size());
  for (HitObject* h : hits) {
    GameObject& part = h->gameObject();
    EXPECT_EQ(h->myInfo.myHealthInfo.get(), fighter);
    EXPECT_TRUE(h->myInfo.isPlayer);
    EXPECT_NE(part.GetComponent<ConfigurableJoint>(), nullptr) << part.name;
    EXPECT_NE(part.GetComponent<AnimCopier>(), nullptr) << part.name;
    EXPECT_EQ(part.layer, RagdollFighter::kPlayerLayer);
    spines += part.name.find("Spine") != std::string::npos;
    auto* reaction = part.GetComponent<ReactionHandler>();
    if (h->myInfo.hitter) {
      ++strikers;
      EXPECT_GT(h->myInfo.damage, 0.0f);
      EXPECT_EQ(part.GetComponent<Rigidbody>()->collisionDetectionMode, CollisionDetectionMode::Continuous);
      EXPECT_EQ(reaction, nullptr);
    } else {
      ASSERT_NE(reaction, nullptr) << part.name;
      EXPECT_FALSE(reaction->enabled());
    }
  }
  EXPECT_EQ(strikers, 4);  // two fists, two feet
  EXPECT_EQ(spines, 1);

  // One inactive gun of each kind waits at the right hand's attach point.
  ASSERT_EQ(fighter->allCharacterGuns.size(), guns.guns.size());
  for (const CharacterGuns& g : fighter->allCharacterGuns) {
    ASSERT_TRUE(g.mygun);
    EXPECT_FALSE(g.mygun->activeSelf());
    EXPECT_EQ(g.mygun->transform().parent()->gameObject().name, RagdollFighter::kGunHolder);
  }
  CharacterExtension::isReacting = false;
}

// A struck part pushes its torso along the fight line (world z) away from the other fighter:
// the player's fighter stands on the -z side, the opponent on the +z side.
TEST(RagdollFighterTemplate, HitsPushAlongTheFightLineAwayFromTheStriker) {
  test::SceneFixture f;
  f.UsePhysics();
  RagdollFighter::PrepareScene(f.scene());
  const GunCatalogue guns = GunCatalogue::Defaults();
  for (bool player : {true, false}) {
    const Template t = player ? RagdollFighter::PlayerTemplate(FighterDesign{}, guns)
                              : RagdollFighter::EnemyTemplate(FighterDesign{}, guns);
    GameObject* root = t.Instantiate();
    const auto reactions = root->GetComponentsInChildren<ReactionHandler>(true);
    ASSERT_FALSE(reactions.empty());
    for (ReactionHandler* r : reactions) {
      EXPECT_TRUE(r->addForceToSpine) << r->gameObject().name;
      EXPECT_EQ(r->forceToSpine.x, 0.0f) << r->gameObject().name;
      EXPECT_GT(r->forceToSpine.y, 0.0f) << r->gameObject().name;
      EXPECT_GT(player ? -r->forceToSpine.z : r->forceToSpine.z, 0.0f) << r->gameObject().name << " player " << player;
    }
  }
}

}  // namespace
}  // namespace rb

// The fighter roster and what the template builds: the parts the fight's rules rely on.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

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

TEST(FighterRoster, UnusableFileGivesOneErrorAndTheBuiltInFighter) {
  test::TempDir dir;
  const auto file = dir.path() / "fighters.json";
  for (const char* text : {"{ not json", R"({"fighters": []})", R"({"fighters": [{"name": "X", "health": -5}])",
                           R"({"fighters": [{"name": "X", "waitBetAction": [2, 1]}]})"}) {
    std::ofstream(file) << text;
    test::LogCapture logs;
    const FighterRoster roster = FighterRoster::Load(file);
    EXPECT_EQ(logs.errors.size(), 1u) << text;
    ASSERT_EQ(roster.fighters.size(), 1u);
    EXPECT_EQ(roster.fighters[0].name, FighterDesign{}.name);
  }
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

}  // namespace
}  // namespace rb

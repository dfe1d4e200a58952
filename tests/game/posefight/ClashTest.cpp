// The clash: which contact decides the bout, and that the physics world reports the
// overlap of two fighters' kinematic volumes.
#include <gtest/gtest.h>

#include "game/posefight/HitterKavro.h"
#include "support/PoseFightFixture.h"

namespace rb {
namespace {

using ClashTest = test::PoseFightFixture;

struct Volume {
  HitterKavro* kavro;
  Collider* collider;
};

TEST_F(ClashTest, OnlyAStrikingPartOnTheOtherFightersBodyDecides) {
  auto make = [&](const char* name, bool player, bool hitter) {
    GameObject* g = Create(name);
    auto* c = g->AddComponent<SphereCollider>();
    c->isTrigger = true;
    auto* k = g->AddComponent<HitterKavro>();
    k->isPlayer = player;
    k->hitter = hitter;
    return Volume{k, c};
  };
  const Volume playerWeapon = make("PlayerWeapon", true, true), playerBody = make("PlayerBody", true, false);
  const Volume enemyWeapon = make("EnemyWeapon", false, true), enemyBody = make("EnemyBody", false, false);
  GameObject* floor = Create("Floor");
  Collider* bare = floor->AddComponent<BoxCollider>();

  struct Case {
    const char* name;
    Volume self;
    Collider* other;
    bool confirmed;
    bool decides;
    bool win;  // true: the player lost
  };
  const Case cases[] = {
      {"two striking parts", playerWeapon, enemyWeapon.collider, true, false, false},
      {"two struck parts", playerBody, enemyBody.collider, true, false, false},
      {"the same fighter's body", playerWeapon, playerBody.collider, true, false, false},
      {"something that is no fighter", playerWeapon, bare, true, false, false},
      {"before the confirm press", playerWeapon, enemyBody.collider, false, false, false},
      {"a body reported as the receiver", enemyBody, playerWeapon.collider, true, false, false},
      {"the player's weapon on the opponent", playerWeapon, enemyBody.collider, true, true, false},
      {"the opponent's weapon on the player", enemyWeapon, playerBody.collider, true, true, true},
  };
  for (const Case& c : cases) {
    AngleFight::gameOver = false;
    AngleFight::win = !c.win;
    GameManager::startKavroFight = c.confirmed;
    EXPECT_EQ(c.self.kavro->Decide(*c.other), c.decides) << c.name;
    EXPECT_EQ(AngleFight::gameOver, c.decides) << c.name;
    if (c.decides) {
      EXPECT_EQ(AngleFight::win, c.win) << c.name;
      EXPECT_FALSE(GameManager::startKavroFight) << c.name;
      // A second decisive contact finds the bout decided and changes nothing.
      EXPECT_FALSE(enemyWeapon.kavro->Decide(*playerBody.collider)) << c.name;
      EXPECT_EQ(AngleFight::win, c.win) << c.name;
    }
  }
}

TEST_F(ClashTest, AWeaponMovedIntoTheOtherFighterIsReportedAndDecides) {
  CharController* player = BuildFighter(true);
  CharController* enemy = BuildFighter(false);
  player->weapons.back()->SetActive(true);  // the spear, the longest reach
  // The weapon arm held straight out in front, the spear on in line with it.
  player->myAnim->SetEnabled(false);
  player->myAnim->GetBoneTransform(HumanBodyBones::RightUpperArm)->SetLocalRotation(Quaternion::Euler(-90, 0, 0));
  enemy->transform().SetPositionAndRotation({0, 0, 4}, Quaternion::Euler(0, 180, 0));
  GameManager::startKavroFight = true;
  Step(3);
  EXPECT_FALSE(AngleFight::gameOver) << "four units apart, nothing touches";
  // Walked in, as the charge does, a few centimetres a frame.
  float gap = 4.0f;
  for (int i = 0; i < 120 && !AngleFight::gameOver; ++i) {
    enemy->transform().SetPosition(enemy->transform().position() - Vector3{0, 0, 0.03f});
    Step();
    gap = enemy->transform().position().z;
  }
  ASSERT_TRUE(AngleFight::gameOver) << "kinematic volumes of two fighters must report their overlap";
  EXPECT_FALSE(AngleFight::win) << "the player's weapon got there first";
  EXPECT_GT(gap, 1.5f) << "at arm's and spear's length, long before the bodies meet";
}

}  // namespace
}  // namespace rb

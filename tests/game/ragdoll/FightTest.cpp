// Two fighters from the real templates fight headless: every hit comes from a fist or foot
// touching the other body, and the first knock-out dissolves the loser's body.
#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include "game/core/SharedPref.h"
#include "game/ragdoll/AnimCopier.h"
#include "tests/game/ragdoll/FightWorld.h"

namespace rb {
namespace {

int JointCount(const CharacterExtension& fighter) {
  return static_cast<int>(fighter.gameObject().GetComponentsInChildren<Joint>(true).size());
}

TEST(RagdollFight, TemplateFightersFightByContactsToAKnockOut) {
  constexpr int kPlayerDesign = 0, kEnemyDesign = 3;
  constexpr double kMaxFightSeconds = 120.0;
  test::FightWorld w;
  const FighterRoster roster = FighterRoster::Load(AssetPaths::Find() / "fighters.json");
  // A level after the first, so that the opponent has its full health.
  w.store.SetInt(SharedPref::Level, 1);
  w.SpawnPair(4.0f, kPlayerDesign, kEnemyDesign);
  PlayerController* player = w.player;
  EnemyAI* enemy = w.enemy;
  const int parts = JointCount(*player);
  ASSERT_GE(parts, 15);

  // Standing in range before the fight starts hurts nobody.
  w.StepSeconds(1.0f);
  const float playerHead = player->transform().Find("Pelvis")->FindDeep("Head")->position().y;
  const float enemyHead = enemy->transform().Find("Pelvis")->FindDeep("Head")->position().y;
  auto standingHead = [&](CharacterExtension* f) { return f == player ? playerHead : enemyHead; };
  EXPECT_EQ(player->myHealthInfo.myHealth, player->startingHealth);
  EXPECT_EQ(enemy->myHealthInfo.myHealth, enemy->startingHealth);

  // What a striking part of each side deals: a drop of health must be one of these.
  const FighterDesign& pd = roster.fighters[kPlayerDesign];
  const FighterDesign& ed = roster.fighters[kEnemyDesign].AsOpponent();
  const std::set<float> toPlayer = {ed.punchDamage, ed.kickDamage};
  const std::set<float> toEnemy = {pd.punchDamage, pd.kickDamage};

  GameManager::startGame = true;
  w.stick->SetFromDevices({1.0f, 0.0f});
  const double start = Time::time;
  int playerHits = 0, enemyHits = 0;
  bool reactionSeen = false;
  std::vector<float> badDrops;
  while (!player->myHealthInfo.isDead && !enemy->myHealthInfo.isDead && Time::time - start < kMaxFightSeconds) {
    const float ph = player->myHealthInfo.myHealth, eh = enemy->myHealthInfo.myHealth;
    w.Step();
    reactionSeen = reactionSeen || CharacterExtension::isReacting;
    for (auto [before, after, allowed, count] : {std::tuple{ph, player->myHealthInfo.myHealth, &toPlayer, &playerHits},
                                                 std::tuple{eh, enemy->myHealthInfo.myHealth, &toEnemy, &enemyHits}}) {
      if (after == before) continue;
      ++*count;
      const float drop = before - after;
      bool known = false;
      for (float d : *allowed) known = known || std::fabs(d - drop) < 1e-3f;
      if (!known) badDrops.push_back(drop);
    }
  }
  const double fightSeconds = Time::time - start;
  ASSERT_TRUE(player->myHealthInfo.isDead || enemy->myHealthInfo.isDead) << "no knock-out in " << fightSeconds << " s";
  // Several exchanges, not one blow (the walk in alone takes a few seconds).
  EXPECT_GT(fightSeconds, 4.0);
  EXPECT_TRUE(badDrops.empty()) << "a health drop that no fist or foot deals: " << badDrops.front();
  EXPECT_GT(playerHits + enemyHits, 5);
  EXPECT_TRUE(reactionSeen);
  EXPECT_FALSE(GameManager::startGame);

  CharacterExtension* loser = player->myHealthInfo.isDead ? static_cast<CharacterExtension*>(player) : enemy;
  CharacterExtension* winner = loser == player ? static_cast<CharacterExtension*>(enemy) : player;
  // The knock-out's slow motion eases off over the first seconds of the fall.
  w.StepSeconds(5.0f);
  EXPECT_EQ(JointCount(*loser), 0);
  EXPECT_TRUE(loser->joints.empty());
  EXPECT_EQ(JointCount(*winner), parts);
  ASSERT_FALSE(loser->meshRenderers.empty());
  for (const Ref<MeshRenderer>& r : loser->meshRenderers) EXPECT_EQ(r->material, w.gm->general.deadCharacterMat);
  for (const Ref<MeshRenderer>& r : winner->meshRenderers) EXPECT_NE(r->material, w.gm->general.deadCharacterMat);
  // Without its joints the body has fallen; the winner still stands.
  auto headHeight = [](CharacterExtension* f) { return f->transform().Find("Pelvis")->FindDeep("Head")->position().y; };
  EXPECT_LT(headHeight(loser), 0.6f);
  EXPECT_GT(headHeight(winner), 0.8f * standingHead(winner));
}

// The body follows its animated skeleton closely enough to read as the same pose, before and
// after a turn-around (a turn must not leave the parts asking to turn once more).
TEST(RagdollFight, BodyFollowsTheSkeletonThroughATurnAround) {
  test::FightWorld w;
  w.SpawnPair(30.0f);
  auto worstError = [&] {
    float worst = 0.0f;
    for (AnimCopier* c : w.enemy->gameObject().GetComponentsInChildren<AnimCopier>())
      worst = std::max(worst, Quaternion::Angle(c->transform().rotation(), c->target->rotation()));
    return worst;
  };
  w.StepSeconds(1.5f);
  EXPECT_LT(worstError(), 15.0f);
  w.enemy->SetMyDirection(true);
  w.StepSeconds(2.0f);
  EXPECT_LT(Quaternion::Angle(w.enemy->transform().rotation(), Quaternion::Identity()), 1.0f);
  EXPECT_LT(worstError(), 15.0f);
}

}  // namespace
}  // namespace rb

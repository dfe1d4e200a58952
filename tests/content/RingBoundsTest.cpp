// The built fist fight keeps both fighters inside the ring and brings them together: a player
// who holds back against the ropes is followed, and a player who stands still is reached.
#include <gtest/gtest.h>

#include <string>

#include "content/AssetPaths.h"
#include "content/GameSetup.h"
#include "content/StartScene.h"
#include "game/core/GameManager.h"
#include "game/core/SharedPref.h"
#include "game/ragdoll/EnemyAI.h"
#include "game/ragdoll/PlayerController.h"
#include "game/ragdoll/RingBounds.h"
#include "platform/Ui.h"
#include "support/MemoryStore.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

class BuiltFight : public ::testing::Test {
 protected:
  BuiltFight() { Store::Install(&store); }
  ~BuiltFight() override {
    GameManager::startGame = false;
    CharacterExtension::canFight = false;
    CharacterExtension::isReacting = false;
    CharacterExtension::distanceBWPlayers = 0.0f;
    Store::Install(nullptr);
  }

  // Builds the game in the given arena and presses play once the first level stands.
  void Start(int arena) {
    store.SetInt(SharedPref::ENVLevel, arena);
    store.SetInt(SharedPref::Level, 1);  // a full-strength opponent, so the fight lasts
    f.UsePhysics();
    gm = GameSetup::Build(f.scene(), StartOptions{}, AssetPaths::Find());
    ASSERT_NE(gm, nullptr);
    f.StepSeconds(1.0f);
    ASSERT_TRUE(player() && enemy());
    ring = RingBounds::Current();
    ASSERT_NE(ring, nullptr);
    GameManager::startGame = true;
  }
  PlayerController* player() { return gm->currentLevelData.currentPlayers.playerDataRagdoll.playerController.get(); }
  EnemyAI* enemy() { return gm->currentLevelData.currentPlayers.enemyDataRagdoll.enemyAI.get(); }
  // Measured as the fight measures it, between the fighters' ray points.
  float Apart() { return Vector3::Distance(player()->pointForRay->position(), enemy()->pointForRay->position()); }
  void Hold(float h) {
    if (Joystick* s = gm->general.fixedJoystick.get()) s->SetFromDevices({h, 0});
  }

  test::SceneFixture f;
  test::MemoryStore store;
  GameManager* gm = nullptr;
  RingBounds* ring = nullptr;
};

TEST_F(BuiltFight, APlayerHoldingBackStaysInsideAndIsFollowed) {
  Start(0);
  if (HasFatalFailure()) return;
  float closest = 1e9f;
  for (int frame = 0; frame < 60 * 60 && GameManager::startGame; ++frame) {
    Hold(-1.0f);
    f.Step();
    ASSERT_TRUE(ring->Contains(player()->transform().position())) << "frame " << frame;
    ASSERT_TRUE(ring->Contains(enemy()->transform().position())) << "frame " << frame;
    // Once the player is against the ropes (it steps back faster than the opponent closes in).
    if (frame > 8 * 60) closest = std::min(closest, Apart());
  }
  EXPECT_LT(closest, 2.0f) << "the opponent follows the player to the ropes";
}

TEST_F(BuiltFight, APlayerStandingStillIsReachedAndHit) {
  Start(0);
  if (HasFatalFailure()) return;
  const float health = player()->myHealthInfo.myHealth;
  bool reached = false;
  for (int frame = 0; frame < 30 * 60 && !reached; ++frame) {
    Hold(0.0f);
    f.Step();
    reached = Apart() < 1.6f;
  }
  EXPECT_TRUE(reached) << "still " << Apart() << " apart after 30 s";
  const bool hit = f.StepUntil([&] { return player()->myHealthInfo.myHealth < health; }, 30 * 60);
  EXPECT_TRUE(hit) << "the opponent, once there, lands a blow";
}

TEST_F(BuiltFight, EveryArenaHasARingAroundItsSpawnsAndOnlyTheOneOnBoundsTheWalk) {
  Start(0);
  if (HasFatalFailure()) return;
  ASSERT_GE(gm->environmentData.size(), 2u);
  for (const EnvironmentData& env : gm->environmentData) {
    SCOPED_TRACE(env.ENV->name);
    RingBounds* r = env.ENV->GetComponent<RingBounds>();
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->Contains(env.playerPos->position()));
    EXPECT_TRUE(r->Contains(env.enemyPos->position()));
    EXPECT_EQ(RingBounds::Current() == r, env.ENV->activeInHierarchy());
  }
}

}  // namespace
}  // namespace rb

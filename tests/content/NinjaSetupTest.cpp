// The shipped ninja fight: three arenas that differ, with one, two and three opponent spawn
// points and their crates, ninja templates for every design, the side-on camera with the
// player on the left; and the mode the game starts in (the authored one, the player's stored
// choice, the command line over both).
#include <gtest/gtest.h>

#include <set>

#include "content/AssetPaths.h"
#include "content/GameSetup.h"
#include "content/NinjaSetup.h"
#include "content/StartScene.h"
#include "game/core/GameManager.h"
#include "game/core/SharedPref.h"
#include "game/ninja/CrateDestroy.h"
#include "platform/Camera.h"
#include "platform/Render.h"
#include "support/MemoryStore.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

class NinjaSetupTest : public ::testing::Test {
 protected:
  NinjaSetupTest() { Store::Install(&store); }
  ~NinjaSetupTest() override { Store::Install(nullptr); }
  test::SceneFixture f;
  test::MemoryStore store;
};

TEST_F(NinjaSetupTest, ThreeArenasThatDifferHoldOneTwoAndThreeSpawnPointsAndCrates) {
  GameManager* gm = GameSetup::Build(f.scene(), StartOptions{}, AssetPaths::Find());
  ASSERT_EQ(gm->NinjaEnvironments.size(), 3u);
  std::set<std::string> floors;
  for (std::size_t i = 0; i < 3; ++i) {
    const NinjaEnvironments& arena = gm->NinjaEnvironments[i];
    SCOPED_TRACE(arena.env->name);
    EXPECT_EQ(arena.ninjaOpps.size(), i + 1);
    ASSERT_TRUE(arena.playerSpawnPoint);
    for (const NinjaOpp& opp : arena.ninjaOpps)
      EXPECT_GT(opp.enemySpawnPoint->position().x, arena.playerSpawnPoint->position().x) << "ahead of the player";
    EXPECT_FALSE(arena.env->GetComponentsInChildren<CrateDestroy>(true).empty());
    const auto* floor = arena.env->transform().Find("Floor")->gameObject().GetComponent<MeshRenderer>();
    const Color c = floor->material->color;
    floors.insert(std::to_string(c.r) + std::to_string(c.g) + std::to_string(c.b));
  }
  EXPECT_EQ(floors.size(), 3u) << "every arena has its own look";
  for (const CharacterData& entry : gm->characterData) {
    EXPECT_TRUE(entry.ninjaEnemy.ninjaAI.valid());
    EXPECT_TRUE(entry.ninjaPlayer.ninjaPlayer.valid());
  }

  // The side-on camera: the player's spawn on the left of the picture, the opponents right.
  const VirtualCamera* view = gm->general.ninjaCam->GetComponent<VirtualCamera>();
  auto* group = gm->general.ninjaCam->GetComponentInChildren<CameraTargetGroup>(true);
  ASSERT_TRUE(view && group);
  const NinjaEnvironments& arena = gm->NinjaEnvironments[2];
  group->SetTarget(0, arena.playerSpawnPoint.get());
  for (std::size_t i = 0; i < arena.ninjaOpps.size(); ++i)
    group->SetTarget(static_cast<int>(i) + 1, arena.ninjaOpps[i].enemySpawnPoint.get());
  group->UpdatePosition();
  const Vector3 from = view->WantedPosition(16.0f / 9.0f);
  const Quaternion look = view->WantedRotation(from);
  const Vector3 player = Quaternion::Inverse(look) * (arena.playerSpawnPoint->position() - from);
  const Vector3 last = Quaternion::Inverse(look) * (arena.ninjaOpps.back().enemySpawnPoint->position() - from);
  EXPECT_GT(player.z, 0.0f);
  EXPECT_LT(player.x, last.x);
  EXPECT_NEAR(player.z, last.z, 1.0f) << "seen from the side";
}

TEST_F(NinjaSetupTest, TheGameStartsInTheAuthoredModeTheStoredChoiceOrTheCommandLinesMode) {
  struct Case {
    int stored;  // -1: none
    std::optional<GameType> option;
    GameType expected;
  };
  const Case cases[] = {{-1, std::nullopt, GameType::all},
                        {static_cast<int>(GameType::ninja), std::nullopt, GameType::ninja},
                        {static_cast<int>(GameType::all), std::nullopt, GameType::all},
                        {static_cast<int>(GameType::ninja), GameType::ragdoll, GameType::ragdoll},
                        {-1, GameType::ninja, GameType::ninja},
                        {42, std::nullopt, GameType::all}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored));
    f.scene().UnloadObjects();
    f.Step();
    store.values.clear();
    if (c.stored >= 0) store.SetInt(SharedPref::GameTypeChoice, c.stored);
    StartOptions options;
    options.mode = c.option;
    EXPECT_EQ(GameSetup::Build(f.scene(), options, AssetPaths::Find())->gameType, c.expected);
  }
}

TEST(NinjaSetupFile, AMissingOrBrokenFileFallsBackToTheBuiltInFight) {
  const NinjaSetup missing = NinjaSetup::Load("/nonexistent/ninja.json");
  EXPECT_EQ(missing.arenas.size(), 1u);
  json::Value broken = json::Value::parse(R"({"values": {"bladeDamage": -4}, "arenas": []})");
  std::string why;
  EXPECT_FALSE(NinjaValues::FromJson(broken["values"], &why));
  EXPECT_NE(why.find("bladeDamage"), std::string::npos);
  EXPECT_FALSE(NinjaArenaBuilder::FromJson(broken, &why));
  // The puppet's values: a bad one is named, good ones are read as written.
  for (const char* bad : {R"({"elbowRange": [30, -20]})", R"({"elbowRange": 10})", R"({"puppetSolverIterations": 0})",
                          R"({"puppetSolverIterations": 2.5})", R"({"wristLimit": 200})", R"({"puppetMass": 0})"}) {
    SCOPED_TRACE(bad);
    why.clear();
    EXPECT_FALSE(NinjaValues::FromJson(json::Value::parse(bad), &why));
    const std::string key = json::Value::parse(bad).begin().key();
    EXPECT_NE(why.find(key), std::string::npos) << why;
  }
  const auto read = NinjaValues::FromJson(json::Value::parse(R"({"elbowRange": [-15, 25], "puppetSolverIterations": 60,
                                                                   "upperArmMass": 4, "armSpring": 90})"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->elbowRange, (Vector2{-15, 25}));
  EXPECT_EQ(read->puppetSolverIterations, 60);
  EXPECT_FLOAT_EQ(read->upperArmMass, 4.0f);
  EXPECT_FLOAT_EQ(read->armSpring, 90.0f);
}

}  // namespace
}  // namespace rb

// The shipped ninja fight: arenas that differ, from one gentle opponent to three, with their
// crates, ninja templates for every design, the side-on camera with the
// player on the left; and the mode the game starts in (the authored one, the player's stored
// choice, the command line over both).
#include <gtest/gtest.h>

#include <algorithm>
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

// Checks the ninja fight's set-up from both ends. The fixture puts an in-memory store in place of
// the real one, so a test decides which choice is on record, and scenes made by GameSetup::Build
// are then inspected directly: arenas, opponents, camera and starting mode. The last test needs
// neither scene nor store: it feeds NinjaSetup, NinjaValues and NinjaArenaBuilder good and bad
// JSON and looks at what they return. Build reads the stored mode, so the store has to be filled
// before it is called.
class NinjaSetupTest : public ::testing::Test {
 protected:
  NinjaSetupTest() { Store::Install(&store); }
  // Runs before the members are destroyed, so the installed pointer never outlives the store it
  // points to.
  ~NinjaSetupTest() override { Store::Install(nullptr); }
  test::SceneFixture f;
  test::MemoryStore store;
};

// The shipped arenas come in the order they are fought: a lone opponent first, a crowd only
// later, and the first arena the gentlest of all, its opponent slow and its camera nearest.
TEST_F(NinjaSetupTest, ArenasThatDifferRiseFromOneGentleOpponentToCrowdsWithCrates) {
  GameManager* gm = GameSetup::Build(f.scene(), StartOptions{}, AssetPaths::Find());
  ASSERT_GE(gm->NinjaEnvironments.size(), 3u);
  std::set<std::string> floors;
  // The largest opponent count so far. Each arena must reach it, so counts can repeat or rise but
  // not fall: 1, 2, 3 passes, while 1, 3, 2 stops at the third, as 2 is below 3.
  std::size_t most = 0;
  for (std::size_t i = 0; i < gm->NinjaEnvironments.size(); ++i) {
    const NinjaEnvironments& arena = gm->NinjaEnvironments[i];
    SCOPED_TRACE(arena.env->name);
    ASSERT_FALSE(arena.ninjaOpps.empty());
    EXPECT_LE(arena.ninjaOpps.size(), 3u);
    EXPECT_GE(arena.ninjaOpps.size(), most) << "no arena fields fewer opponents than one before it";
    most = std::max(most, arena.ninjaOpps.size());
    ASSERT_TRUE(arena.playerSpawnPoint);
    for (const NinjaOpp& opp : arena.ninjaOpps)
      EXPECT_GT(opp.enemySpawnPoint->position().x, arena.playerSpawnPoint->position().x) << "ahead of the player";
    EXPECT_FALSE(arena.env->GetComponentsInChildren<CrateDestroy>(true).empty());
    const auto* floor = arena.env->transform().Find("Floor")->gameObject().GetComponent<MeshRenderer>();
    const Color c = floor->material->color;
    // The three channels joined as text make one key per colour. A repeated colour adds nothing to
    // the set, which then ends up smaller than the number of arenas.
    floors.insert(std::to_string(c.r) + std::to_string(c.g) + std::to_string(c.b));
  }
  EXPECT_EQ(floors.size(), gm->NinjaEnvironments.size()) << "every arena has its own look";
  // With the limit of three inside the loop, this means the largest fight has exactly three
  // opponents.
  EXPECT_GE(most, 3u);
  const NinjaEnvironments& first = gm->NinjaEnvironments.front();
  ASSERT_EQ(first.ninjaOpps.size(), 1u);
  const NinjaOppStrength gentle = first.ninjaOpps.front().strength;
  EXPECT_LT(gentle.pace, 1.0f) << "the first opponent is a slow one";
  // Starts at 1 because the comparisons are strict: the first arena would fail against itself.
  for (std::size_t i = 1; i < gm->NinjaEnvironments.size(); ++i) {
    const NinjaEnvironments& arena = gm->NinjaEnvironments[i];
    SCOPED_TRACE(arena.env->name);
    EXPECT_LT(first.cameraDistance.x, arena.cameraDistance.x) << "the first fight is seen nearest";
    for (const NinjaOpp& opp : arena.ninjaOpps) EXPECT_GT(opp.strength.pace, gentle.pace);
  }
  for (const CharacterData& entry : gm->characterData) {
    EXPECT_TRUE(entry.ninjaEnemy.ninjaAI.valid());
    EXPECT_TRUE(entry.ninjaPlayer.ninjaPlayer.valid());
  }

  // The side-on camera: the player's spawn on the left of the picture, the opponents right.
  const VirtualCamera* view = gm->general.ninjaCam->GetComponent<VirtualCamera>();
  auto* group = gm->general.ninjaCam->GetComponentInChildren<CameraTargetGroup>(true);
  ASSERT_TRUE(view && group);
  // Counts never fall from one arena to the next, so the last arena has the most opponents to
  // frame.
  const NinjaEnvironments& arena = gm->NinjaEnvironments.back();
  // Slot 0 holds the player, and opponent i goes into slot i + 1.
  group->SetTarget(0, arena.playerSpawnPoint.get());
  for (std::size_t i = 0; i < arena.ninjaOpps.size(); ++i)
    group->SetTarget(static_cast<int>(i) + 1, arena.ninjaOpps[i].enemySpawnPoint.get());
  // No frame is stepped here, so the group is updated by hand once its targets are set and before
  // the camera's pose is asked for.
  group->UpdatePosition();
  const Vector3 from = view->WantedPosition(16.0f / 9.0f);
  const Quaternion look = view->WantedRotation(from);
  // The inverse rotation turns a world offset into the camera's own axes: x runs to the right of
  // the picture and z is the depth in front of the lens.
  const Vector3 player = Quaternion::Inverse(look) * (arena.playerSpawnPoint->position() - from);
  const Vector3 last = Quaternion::Inverse(look) * (arena.ninjaOpps.back().enemySpawnPoint->position() - from);
  EXPECT_GT(player.z, 0.0f);
  EXPECT_LT(player.x, last.x);
  // Nearly equal depth means that the line between the two fighters runs across the view, not into
  // it.
  EXPECT_NEAR(player.z, last.z, 1.0f) << "seen from the side";
}

TEST_F(NinjaSetupTest, TheGameStartsInTheAuthoredModeTheStoredChoiceOrTheCommandLinesMode) {
  struct Case {
    int stored;  // -1: none
    std::optional<GameType> option;
    GameType expected;
  };
  // The fourth row sets both sources to show that the option beats the store. The last stores 42,
  // which is no mode, and expects the same result as no choice at all.
  const Case cases[] = {{-1, std::nullopt, GameType::all},
                        {static_cast<int>(GameType::ninja), std::nullopt, GameType::ninja},
                        {static_cast<int>(GameType::all), std::nullopt, GameType::all},
                        {static_cast<int>(GameType::ninja), GameType::ragdoll, GameType::ragdoll},
                        {-1, GameType::ninja, GameType::ninja},
                        {42, std::nullopt, GameType::all}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored));
    // All cases share one scene, so what the previous Build left is unloaded and a step run before
    // the next.
    f.scene().UnloadObjects();
    f.Step();
    // Otherwise the choice stored by the fourth case would still be there in the fifth, which is
    // meant to have none.
    store.values.clear();
    // For -1 the key stays absent; the number itself is never stored.
    if (c.stored >= 0) store.SetInt(SharedPref::GameTypeChoice, c.stored);
    StartOptions options;
    options.mode = c.option;
    EXPECT_EQ(GameSetup::Build(f.scene(), options, AssetPaths::Find())->gameType, c.expected);
  }
}

TEST(NinjaSetupFile, AMissingOrBrokenFileFallsBackToTheShippedFight) {
  const NinjaSetup missing = NinjaSetup::Load("/nonexistent/ninja.json");
  const NinjaSetup shipped = NinjaSetup::Load(AssetPaths::Find() / "ninja.json");
  // Fatal on a mismatch, because the loop below indexes both lists with the same i.
  ASSERT_EQ(missing.arenas.size(), shipped.arenas.size());
  for (std::size_t i = 0; i < shipped.arenas.size(); ++i) {
    EXPECT_EQ(missing.arenas[i].name, shipped.arenas[i].name);
    EXPECT_EQ(missing.arenas[i].opponents, shipped.arenas[i].opponents);
  }
  EXPECT_FLOAT_EQ(missing.values.bladeDamage, shipped.values.bladeDamage);
  EXPECT_FLOAT_EQ(missing.values.opponentHealth, shipped.values.opponentHealth);
  // One document with two faults, read by two parsers: a negative damage for the values and an
  // empty list for the arenas.
  json::Value broken = json::Value::parse(R"({"values": {"bladeDamage": -4}, "arenas": []})");
  std::string why;
  EXPECT_FALSE(NinjaValues::FromJson(broken["values"], &why));
  EXPECT_NE(why.find("bladeDamage"), std::string::npos);
  EXPECT_FALSE(NinjaArenaBuilder::FromJson(broken, &why));
  // The puppet's values: a bad one is named, good ones are read as written.
  for (const char* bad : {R"({"elbowRange": [30, -20]})", R"({"elbowRange": 10})", R"({"puppetSolverIterations": 0})",
                          R"({"puppetSolverIterations": 2.5})", R"({"wristLimit": 200})", R"({"puppetMass": 0})"}) {
    SCOPED_TRACE(bad);
    // Two cases in a row name elbowRange, so a message left from the first could pass for the
    // second's.
    why.clear();
    EXPECT_FALSE(NinjaValues::FromJson(json::Value::parse(bad), &why));
    // Each bad document has a single key, so its first key is the one the message must name.
    const std::string key = json::Value::parse(bad).begin().key();
    EXPECT_NE(why.find(key), std::string::npos) << why;
  }
  // Opponent spawns as a bare position or with their strength; the camera's distances.
  const char* arena = R"({"arenas": [{"floor": {"shape": "box", "size": [10, 0.4, 6]}, "player": [-4, 0, 0],
      "opponents": [[2, 0, 0], {"at": [4, 0, 0.5], "health": 0.6, "damage": 1.5, "pace": 0.7}],
      "camera": {"nearest": 4, "farthest": 12}}]})";
  const auto arenas = NinjaArenaBuilder::FromJson(json::Value::parse(arena), &why);
  ASSERT_TRUE(arenas) << why;
  const NinjaArenaDefinition& a = arenas->front();
  ASSERT_EQ(a.opponents.size(), 2u);
  EXPECT_EQ(a.opponents[1], (Vector3{4, 0, 0.5f}));
  ASSERT_EQ(a.strengths.size(), 2u);
  // A bare position carries no strength, and its health reads as 1.
  EXPECT_FLOAT_EQ(a.strengths[0].health, 1.0f);
  EXPECT_FLOAT_EQ(a.strengths[1].health, 0.6f);
  EXPECT_FLOAT_EQ(a.strengths[1].damage, 1.5f);
  EXPECT_FLOAT_EQ(a.strengths[1].pace, 0.7f);
  EXPECT_EQ(a.cameraDistance, (Vector2{4, 12}));
  for (const char* bad : {R"({"at": [4, 0, 0], "health": 0})", R"({"at": [4, 0], "pace": 1})",
                          R"({"at": [4, 0, 0], "pace": 0.01})", R"({"health": 1})"}) {
    SCOPED_TRACE(bad);
    json::Value doc = json::Value::parse(arena);
    // Only the second opponent of a valid document is replaced, so a refusal comes from that
    // entry: no health, a position of two numbers, too low a pace, or no position.
    doc["arenas"][0]["opponents"][1] = json::Value::parse(bad);
    EXPECT_FALSE(NinjaArenaBuilder::FromJson(doc, &why));
  }
  json::Value near = json::Value::parse(arena);
  // Both distances are acceptable alone; the refusal is for nearest 10 lying beyond farthest 5.
  near["arenas"][0]["camera"] = json::Value::parse(R"({"nearest": 10, "farthest": 5})");
  EXPECT_FALSE(NinjaArenaBuilder::FromJson(near, &why));

  // Four keys are enough for a successful read. The range may start below zero as long as it
  // rises, unlike the reversed [30, -20] above.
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

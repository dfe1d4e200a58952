// The ninja level set-up: the arena of the stored index (wrapped and stored when past the end),
// one opponent per spawn point from the designs the opponent level allows, the player's puppet
// built afresh at its spawn point, the side-on camera framing them all, and the fighter chosen
// in the shop taking the puppet's place in the level on show.
#include <cmath>
#include <set>

#include "game/ninja/NinjaOpponentMoves.h"
#include "game/ragdoll/EnemyNames.h"
#include "game/ragdoll/PlayerController.h"
#include "game/shop/CharacterBuyConfig.h"
#include "platform/TextCase.h"
#include "tests/game/ninja/NinjaWorld.h"

namespace rb::test {
namespace {

using NinjaLevelTest = NinjaWorld;

// All cases run one after another in the same world, so each build must also clear away the level
// before it.
TEST_F(NinjaLevelTest, ShowsTheStoredArenaWrapsItAndPlacesOneOpponentPerSpawnPoint) {
  struct Case {
    int stored, arena, stored_after;
  };
  // With three arenas, 0 to 2 are kept as they are, while 3, 9 and -1 all show arena 0 and have 0
  // written back to the store.
  const Case cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 0, 0}, {9, 0, 0}, {-1, 0, 0}};
  std::vector<Ref<NinjaExtension>> previous;
  Ref<NinjaHandController> previousPlayer;
  for (const Case& c : cases) {
    SCOPED_TRACE("stored ENVLevel " + std::to_string(c.stored));
    // A fresh capture for each case, made before the build, keeps the messages of an earlier level
    // from satisfying the checks below.
    LogCapture log;
    BuildLevel(c.stored);
    // The default of -5 matches no expected value, so a missing key cannot pass.
    EXPECT_EQ(store.GetInt(SharedPref::ENVLevel, -5), c.stored_after);
    for (std::size_t i = 0; i < gm->NinjaEnvironments.size(); ++i)
      EXPECT_EQ(gm->NinjaEnvironments[i].env->activeInHierarchy(), static_cast<int>(i) == c.arena) << i;
    EXPECT_TRUE(log.HasError(gm->NinjaEnvironments[static_cast<std::size_t>(c.arena)].env->name));
    EXPECT_TRUE(log.HasError("EnvSettingComplete"));

    const auto& spawns = gm->NinjaEnvironments[static_cast<std::size_t>(c.arena)].ninjaOpps;
    ASSERT_EQ(GameManager::ninjaEnemyCount, static_cast<int>(spawns.size()));
    ASSERT_EQ(gm->enemyExtensions.size(), spawns.size());
    for (std::size_t i = 0; i < spawns.size(); ++i) {
      NinjaAI* ai = Opponent(i);
      ASSERT_NE(ai, nullptr);
      EXPECT_EQ(ai->transform().parent(), spawns[i].enemySpawnPoint.get());
      EXPECT_LT(Vector3::Distance(ai->transform().position(), spawns[i].enemySpawnPoint->position()), 1e-4f);
      EXPECT_FALSE(ai->isPlayer);
    }
    NinjaHandController* player = Player();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->gameObject().name, "NinjaPlayer");
    EXPECT_LT(Vector3::Distance(player->transform().position(),
                                gm->NinjaEnvironments[static_cast<std::size_t>(c.arena)].playerSpawnPoint->position()),
              1e-4f);
    auto* group = gm->general.ninjaCam->GetComponentInChildren<CameraTargetGroup>(true);
    // Arena 2 has three spawn points, for example, and so needs four targets.
    EXPECT_EQ(group->targets.size(), spawns.size() + 1) << "the puppet and every opponent in the picture";

    // The level before is gone: its opponents and its puppet.
    for (auto& old : previous) EXPECT_FALSE(old) << "an opponent of the previous level survived";
    EXPECT_FALSE(previousPlayer);
    previous = gm->enemyExtensions;
    previousPlayer = gm->currentNinjaPlayer;
  }
}

TEST_F(NinjaLevelTest, OpponentsComeFromTheDesignsUpToTheOpponentLevelAndAPastLevelUsesTheWholeRoster) {
  struct Case {
    int opponentLevel;
    std::set<std::string> designs;  // exactly these show up over the builds
  };
  // The roster holds two designs, so level 1 already allows both, and 7 allows no more than that.
  const Case cases[] = {
      {0, {"NinjaDesign0"}}, {1, {"NinjaDesign0", "NinjaDesign1"}}, {7, {"NinjaDesign0", "NinjaDesign1"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE("OpponentLevel " + std::to_string(c.opponentLevel));
    store.SetInt(SharedPref::OpponentLevel, c.opponentLevel);
    std::set<std::string> seen;
    // Eight builds of the arena with three opponents give 24 picks, enough to make it very
    // unlikely that an allowed design never turns up.
    for (int round = 0; round < 8; ++round) {
      BuildLevel(2);
      for (std::size_t i = 0; i < gm->enemyExtensions.size(); ++i) seen.insert(Opponent(i)->gameObject().name);
    }
    // Comparing whole sets catches both a design that is not allowed yet and an allowed one that
    // never appears.
    EXPECT_EQ(seen, c.designs);
    EXPECT_EQ(store.GetInt(SharedPref::OpponentLevel, -1), c.opponentLevel) << "the ninja set-up does not wrap it";
  }
}

// An arena fields each opponent weaker or stronger than its design (health, blade, pace) and
// says how near the camera comes; a spawn point left as authored keeps the design's values.
TEST_F(NinjaLevelTest, TheArenaSetsEachOpponentsStrengthAndHowNearTheCameraComes) {
  auto* view = gm->general.ninjaCam->AddComponent<VirtualCamera>();
  struct Seen {
    float health, damage, walk, waitLeast, waitMost, windUp;
  };
  auto seen = [&](std::size_t i) {
    NinjaAI* ai = Opponent(i);
    const auto* moves = ai->GetComponent<NinjaOpponentMoves>();
    return Seen{ai->startingHealth,    Blade(*ai)->myInfo.damage, moves->walkSpeed,
                moves->waitBetSwing.x, moves->waitBetSwing.y,     moves->windUpSeconds};
  };
  BuildLevel(1);
  const Seen plain = seen(0);
  ASSERT_GT(plain.health, 0.0f);
  ASSERT_GT(plain.damage, 0.0f);
  EXPECT_EQ(view->minimumDistance, 6.0f) << "an arena that says nothing keeps the usual framing";

  NinjaEnvironments& arena = gm->NinjaEnvironments[1];
  arena.ninjaOpps[0].strength = {0.5f, 2.0f, 0.8f};
  arena.cameraDistance = {4.0f, 9.0f};
  BuildLevel(1);
  const Seen weak = seen(0), other = seen(1);
  EXPECT_FLOAT_EQ(weak.health, std::round(plain.health * 0.5f));
  EXPECT_FLOAT_EQ(Opponent(0)->myHealthInfo.myHealth, weak.health) << "starts the fight at full health";
  EXPECT_FLOAT_EQ(weak.damage, plain.damage * 2.0f);
  EXPECT_FLOAT_EQ(weak.walk, plain.walk * 0.8f);
  EXPECT_FLOAT_EQ(weak.waitLeast, plain.waitLeast / 0.8f);
  EXPECT_FLOAT_EQ(weak.waitMost, plain.waitMost / 0.8f);
  EXPECT_FLOAT_EQ(weak.windUp, plain.windUp / 0.8f);
  EXPECT_FLOAT_EQ(other.health, plain.health) << "the second spawn point keeps its design's values";
  EXPECT_FLOAT_EQ(other.damage, plain.damage);
  EXPECT_FLOAT_EQ(other.walk, plain.walk);
  EXPECT_EQ(view->minimumDistance, 4.0f);
  EXPECT_EQ(view->maximumDistance, 9.0f);

  // The blade's share is what a hit takes off.
  GameManager::startGame = true;
  NinjaHandController* p = Player();
  const float before = p->myHealthInfo.myHealth;
  Collide(*Blade(*Opponent(0)), *Part(*p, "Chest"));
  EXPECT_FLOAT_EQ(p->myHealthInfo.myHealth, before - plain.damage * 2.0f);
}

TEST_F(NinjaLevelTest, TheModeBuilderSwitchesCamerasHidesTheFistFightArenaAndShowsTheNinjaMenu) {
  GameObject* ragdollArena = Create("RagdollArena");
  gm->environmentData.push_back({ragdollArena, nullptr, nullptr});
  // NinjaWorld makes no menu buttons, so this test adds the two whose visibility it checks.
  ui->mainUiPanel.playBtnNinjaFight = Create("playBtnNinjaFight")->AddComponent<Button>();
  ui->mainUiPanel.playBtn = Create("playBtn")->AddComponent<Button>();
  gm->SetLevel(false);
  Step(2);
  EXPECT_TRUE(gm->general.ninjaCam->activeSelf());
  EXPECT_FALSE(gm->general.ragDollCam->activeSelf());
  EXPECT_FALSE(ragdollArena->activeSelf());
  EXPECT_TRUE(ui->mainUiPanel.playBtnNinjaFight->gameObject().activeSelf());
  EXPECT_FALSE(ui->mainUiPanel.playBtn->gameObject().activeSelf());
  // Nothing here stores an arena index; one opponent means the builder fell back to arena 0.
  EXPECT_EQ(gm->enemyExtensions.size(), 1u);
  ASSERT_FALSE(analytics.events.empty());
  EXPECT_EQ(analytics.events.front().name, "level_start");
}

// The shop's choice swaps the puppet of the level on show, where it hangs, and builds nothing
// else: no fist-fight fighter, no second puppet; the opponents stay as they were.
TEST_F(NinjaLevelTest, ChoosingAFighterInTheShopSwapsThePuppetInTheNinjaLevelAndBuildsNothingElse) {
  BuildLevel(1);
  const Ref<NinjaHandController> before = Player();
  const std::vector<Ref<NinjaExtension>> opponents = gm->enemyExtensions;
  auto* entry = Create("ShopEntry1")->AddComponent<CharacterBuyConfig>();
  entry->itemConfig.index = 1;
  store.SetInt(SharedPref::Family(SharedPref::CharacterUnlock, 1), 1);
  entry->UseCharacter();
  Step(2);

  EXPECT_FALSE(before) << "the old puppet is gone";
  NinjaHandController* after = Player();
  ASSERT_NE(after, nullptr);
  ASSERT_FALSE(after->meshRenderers.empty());
  EXPECT_NE(after->meshRenderers.front()->material->name.find("Design1"), std::string::npos) << "the chosen design";
  EXPECT_LT(Vector3::Distance(after->transform().position(), gm->NinjaEnvironments[1].playerSpawnPoint->position()),
            1e-4f);
  EXPECT_EQ(NinjaHandController::Active(), after) << "the opponents go for the new puppet";
  EXPECT_EQ(scene().FindObjectsOfType<NinjaHandController>(true).size(), 1u);
  EXPECT_TRUE(scene().FindObjectsOfType<PlayerController>(true).empty()) << "a fist-fight fighter was built";
  EXPECT_FALSE(gm->currentLevelData.currentPlayers.playerDataRagdoll.playerController);
  EXPECT_EQ(gm->enemyExtensions, opponents);
  for (const Ref<NinjaExtension>& o : opponents) EXPECT_TRUE(o);
  auto* group = gm->general.ninjaCam->GetComponentInChildren<CameraTargetGroup>(true);
  ASSERT_FALSE(group->targets.empty());
  EXPECT_EQ(group->targets[0].target.get(), after->targetCam.get()) << "the camera frames the new puppet";
}

// Every ninja fighter shows its name over its health bar, as the fist fighters do: the player's
// stored name, an opponent one of the opponent names, both in capitals.
TEST_F(NinjaLevelTest, EveryFighterShowsItsNameAboveItsHealthBar) {
  store.SetString(SharedPref::PlayerName, "Kenji");
  BuildLevel(2);
  std::vector<NinjaExtension*> fighters{Player()};
  for (std::size_t i = 0; i < gm->enemyExtensions.size(); ++i) fighters.push_back(Opponent(i));
  ASSERT_EQ(fighters.size(), 4u);
  for (NinjaExtension* f : fighters) {
    SCOPED_TRACE(f->gameObject().name);
    Text* label = f->myHealthInfo.myNameTxt.get();
    Image* bar = f->myHealthInfo.myHealthShower.get();
    ASSERT_NE(label, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(label->gameObject().activeInHierarchy());
    EXPECT_GT(label->transform().position().y, bar->transform().position().y);
    if (f->isPlayer) {
      EXPECT_EQ(label->text, "KENJI");
    } else {
      bool known = false;
      for (std::string_view name : kEnemyNames) known = known || label->text == ToUpper(name);
      EXPECT_TRUE(known) << label->text;
    }
  }
}

}  // namespace
}  // namespace rb::test

// The pose-fight level from the play press to the result screens, the opponent's choices and
// the weapon selector.
#include <gtest/gtest.h>

#include <set>

#include "engine/ui/UiDriver.h"
#include "game/posefight/HitterKavro.h"
#include "support/PoseFightFixture.h"

namespace rb {
namespace {

// Takes a pose fight through its stages: build the level, set startGame, pick a weapon, pose,
// confirm, charge, result screen. ToWeaponChoice and ToPosing stop at the stage a test needs, and
// Confirm releases the charge. Weapon picks go through the UI driver as real clicks, while the
// play press and the confirm are done by setting GameManager's static flags. Those flags outlive a
// level, so a test that builds several in a row has to mind them.
class AngleFightTest : public test::PoseFightFixture {
 protected:
  AngleFightTest() {
    // Three poses, told apart by where the hips stand.
    assets.opponentPoses.clear();
    for (float z : {0.0f, 0.1f, 0.2f}) {
      PoseDef p = PoseDef::Default();
      p.points[0].z = z;
      assets.opponentPoses.push_back(p);
    }
    // Built only now because the level takes its poses from assets, which must already hold the
    // three above.
    gm->angleFight = PoseFightLevel::Build(assets, PoseFighter::BuildRoster(roster, assets));
  }
  // A null or destroyed reference counts as not shown, and so does an active object under a hidden
  // parent.
  bool Shown(const Ref<GameObject>& g) const { return g && g->activeInHierarchy(); }
  template <class T>
  bool Shown(const Ref<T>& c) const {
    return c && c->gameObject().activeInHierarchy();
  }
  // Builds the level, presses play and waits for the weapon selector.
  AngleFight* ToWeaponChoice() {
    AngleFight* fight = StartLevel();
    // GoogleTest's ASSERT macros work only in functions returning void, so this can only record
    // the failure; callers check the pointer again.
    EXPECT_TRUE(fight);
    Step(2);
    GameManager::startGame = true;
    EXPECT_TRUE(StepUntil([&] { return Shown(handler->angleFightWeaponSelector.targetPopup); }, 60 * 10));
    return fight;
  }
  // ...then takes the free weapon and waits for the confirm button.
  AngleFight* ToPosing() {
    AngleFight* fight = ToWeaponChoice();
    // The click is only queued here and takes effect in a later frame, hence the wait for the
    // button that follows it.
    EXPECT_EQ(driver.ClickButton("simpleWeapon"), UiDriver::Result::Queued);
    EXPECT_TRUE(StepUntil([&] { return Shown(handler->general.startKavroFight); }, 60 * 3));
    return fight;
  }
  // What the confirm button's listener does (the UI's wiring is part of its start-up, which
  // this fixture leaves out).
  void Confirm() {
    GameManager::startKavroFight = true;
    handler->general.startKavroFight->gameObject().SetActive(false);
  }
  // ui belongs to the base fixture, so it already exists when this initialiser runs.
  UiDriver driver{ui.input()};
};

TEST_F(AngleFightTest, WithNoContactThePlayerLosesWhenTheRunsEndAndTheLoseScreenFollows) {
  AngleFight* fight = ToPosing();
  ASSERT_TRUE(fight && fight->player && fight->opponent);
  EXPECT_EQ(fight->player->myCircles.size(), 6u);
  EXPECT_TRUE(Shown(handler->general.poseRender));
  // Clash spots far apart: the charge ends with the fighters out of each other's reach.
  fight->positions.playerClashPosition->SetPosition({0, 0, -3.0f});
  fight->positions.opponentClashPosition->SetPosition({0, 0, 3.0f});

  Confirm();
  const double confirmed = Time::time;
  // gameOver is raised at the decision and cleared again by the time the lose screen is up, so the
  // screen is accepted as proof too.
  ASSERT_TRUE(StepUntil([] { return AngleFight::gameOver; }, 60 * 8) || Shown(handler->losePopup.targetPanel));
  EXPECT_NEAR(Time::time - confirmed, AngleFight::kRunSeconds, 0.1) << "decided when the runs end";
  EXPECT_FALSE(Shown(handler->general.poseRender));
  EXPECT_TRUE(handler->sPOutlines.empty()) << "the circles went with the confirm";
  Step(2);
  // The decision and the screen are kResultSeconds apart, so right after the decision nothing may
  // show yet.
  EXPECT_FALSE(Shown(handler->losePopup.targetPanel));
  ASSERT_TRUE(StepUntil([&] { return Shown(handler->losePopup.targetPanel); }, 60 * 4));
  EXPECT_NEAR(Time::time - confirmed, AngleFight::kRunSeconds + AngleFight::kResultSeconds, 0.15);
  for (auto& r : fight->player->myRenderer) EXPECT_EQ(r->material, gm->general.deadCharacterMat);
  EXPECT_NE(fight->opponent->myRenderer.front()->material, gm->general.deadCharacterMat);
  // These statics must be down again, or the next level would begin as already started, armed or
  // decided.
  EXPECT_FALSE(AngleFight::gameOver || AngleFight::weaponChoosed || GameManager::startGame);
  int losses = 0;
  // Each comparison adds 0 or 1, so this counts the events and would catch a loss reported twice.
  for (auto& e : analytics.events) losses += e.name == "level_lose";
  EXPECT_EQ(losses, 1);
}

TEST_F(AngleFightTest, ThePlayersStrikeFirstWinsFiftyCoinsAndBothRunsStop) {
  AngleFight* fight = ToPosing();
  ASSERT_TRUE(fight);
  Confirm();
  StepSeconds(3.0f);  // into the charge
  HitterKavro* weapon =
      fight->player->weapons[static_cast<std::size_t>(fight->player->weaponId)]->GetComponentInChildren<HitterKavro>();
  Collider* chest = nullptr;
  // Several parts of the opponent carry a HitterKavro; the chest is picked out by its object's
  // name.
  for (HitterKavro* k : fight->opponent->gameObject().GetComponentsInChildren<HitterKavro>())
    if (k->gameObject().name == "Chest") chest = k->GetComponent<Collider>();
  ASSERT_TRUE(weapon && chest);
  // Deciding the contact directly, without waiting for the weapon to reach the chest, makes the
  // player's strike first for certain.
  ASSERT_TRUE(weapon->Decide(*chest));
  Step(2);
  // Read two frames after the strike, so that both runs have had time to stop; a second later the
  // positions must be exactly the same.
  const Vector3 p = fight->player->transform().position(), o = fight->opponent->transform().position();
  StepSeconds(1.0f);
  EXPECT_EQ(fight->player->transform().position(), p) << "the runs stop where they are";
  EXPECT_EQ(fight->opponent->transform().position(), o);
  EXPECT_TRUE(StepUntil([&] { return Shown(handler->winPopup.targetPanel); }, 60 * 3));
  EXPECT_EQ(UiBaseClass::coins, AngleFight::kWinCoins);
  EXPECT_EQ(handler->winPopup.gemAmount->text, "50");
  for (auto& r : fight->opponent->myRenderer) EXPECT_EQ(r->material, gm->general.deadCharacterMat);
  EXPECT_EQ(store.GetInt(SharedPref::Level, 0), 1);
}

TEST_F(AngleFightTest, LevelTwoTakesTheSecondPoseAndShowsTheHintUntilTheConfirm) {
  // Level 0 is the counter-example: it goes through the same stages and must never show the hint.
  for (int level : {0, 2}) {
    SCOPED_TRACE(level);
    store.SetInt(SharedPref::Level, level);
    AngleFight* fight = ToWeaponChoice();
    ASSERT_TRUE(fight && fight->opponent);
    if (level == 2) {
      // Stored level 2 takes index 1, the second of the three poses.
      EXPECT_EQ(fight->opponent->myPosData.get(), fight->opponentPoses[1].get());
    }
    // The hint waits for the weapon: it is still hidden while the selector is open and appears
    // with the confirm button.
    EXPECT_FALSE(Shown(gm->general.poseTut));
    ASSERT_EQ(driver.ClickButton("simpleWeapon"), UiDriver::Result::Queued);
    ASSERT_TRUE(StepUntil([&] { return Shown(handler->general.startKavroFight); }, 60 * 3));
    EXPECT_EQ(Shown(gm->general.poseTut), level == 2);
    Confirm();
    Step(2);
    EXPECT_FALSE(Shown(gm->general.poseTut));
    // startGame is static, so it is lowered here to let the next round build its level before play
    // is pressed.
    GameManager::startGame = false;
  }
}

TEST_F(AngleFightTest, TheOpponentWrapsToTheFirstAndNeverHoldsItsLastWeapon) {
  // The roster's size is one past its last index, which makes the opponent level wrap to 0.
  store.SetInt(SharedPref::OpponentLevel, static_cast<int>(roster.fighters.size()));
  std::set<int> held;
  // The weapon varies from build to build; 24 builds make it very unlikely that one of the two
  // allowed is missed.
  for (int i = 0; i < 24; ++i) {
    AngleFight* fight = StartLevel();
    ASSERT_TRUE(fight && fight->opponent);
    EXPECT_EQ(store.GetInt(SharedPref::OpponentLevel, 0), 0);
    const auto& weapons = fight->opponent->weapons;
    int active = -1, count = 0;
    // The comma keeps both updates under the if, so count shows whether more than one weapon is
    // active, which active alone would hide.
    for (std::size_t w = 0; w < weapons.size(); ++w)
      if (weapons[w]->activeSelf()) active = static_cast<int>(w), ++count;
    EXPECT_EQ(count, 1);
    held.insert(active);
    Step();
  }
  EXPECT_EQ(held, (std::set<int>{0, 1})) << "of three weapons, the first or the second";
}

TEST_F(AngleFightTest, TheCoinWeaponCostsTenAndEachOpeningArmsOnlyItsFighter) {
  AngleFight* fight = ToWeaponChoice();
  ASSERT_TRUE(fight && fight->player);
  CharController* first = fight->player.get();
  // One coin short of the price: the click must leave the selector open, the weapon unchosen and
  // the nine coins unspent.
  store.SetInt(SharedPref::Coins, 9);
  ASSERT_EQ(driver.ClickButton("coinWeapon"), UiDriver::Result::Queued);
  Step(3);
  EXPECT_FALSE(AngleFight::weaponChoosed);
  EXPECT_TRUE(Shown(handler->angleFightWeaponSelector.targetPopup));
  EXPECT_EQ(store.GetInt(SharedPref::Coins, 0), 9);

  // Opened for another fighter, the buttons arm that one alone.
  CharController* second = BuildFighter(true);
  handler->SetWeaponButtons(second);
  // Exactly the price is enough, and leaves 0.
  store.SetInt(SharedPref::Coins, 10);
  ASSERT_EQ(driver.ClickButton("coinWeapon"), UiDriver::Result::Queued);
  Step(3);
  EXPECT_TRUE(AngleFight::weaponChoosed);
  EXPECT_EQ(store.GetInt(SharedPref::Coins, 0), 0);
  EXPECT_FALSE(Shown(handler->angleFightWeaponSelector.targetPopup));
  EXPECT_TRUE(second->weapons[static_cast<std::size_t>(second->coinWeaponId)]->activeSelf());
  // If the buttons still carried what the first opening gave them, this one click would have armed
  // the first fighter as well.
  for (auto& w : first->weapons) EXPECT_FALSE(w->activeSelf());
}

TEST_F(AngleFightTest, AnotherFighterChosenBeforePlayReplacesThePoseFighterOnItsSpot) {
  AngleFight* fight = StartLevel();
  ASSERT_TRUE(fight && fight->player);
  // A copy of the reference, because fight->player is pointed at the new fighter and could not
  // show that the old one was destroyed.
  Ref<CharController> old = fight->player;
  store.SetInt(SharedPref::CurrentCharacterIndex, 1);
  gm->SetCurrentPlayer();
  Step();
  EXPECT_FALSE(old) << "the old fighter is gone";
  ASSERT_TRUE(fight->player);
  EXPECT_EQ(fight->player->gameObject().name, "Player");
  // Both fighters are named Player in the scene, so only the template tells that index 1 was
  // taken.
  EXPECT_EQ(fight->player->gameObject().sourceTemplate().name(), "Second");
  EXPECT_EQ(fight->player->transform().position(), fight->positions.playerStartPosition->position());
  // The level goes on with it.
  GameManager::startGame = true;
  ASSERT_TRUE(StepUntil([&] { return Shown(handler->angleFightWeaponSelector.targetPopup); }, 60 * 10));
  ASSERT_EQ(driver.ClickButton("simpleWeapon"), UiDriver::Result::Queued);
  Step(3);
  // The weapon goes to the replacement, so the selector must not hold on to the fighter the level
  // was built with.
  EXPECT_TRUE(fight->player->weapons[static_cast<std::size_t>(fight->player->weaponId)]->activeSelf());
}

}  // namespace
}  // namespace rb

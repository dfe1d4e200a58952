// The win and lose screens: the stored progression a win makes, the coin payout (plain and
// multiplied through a rewarded advert), coins flying 10 each, the screen closing 1 s after
// the last coin, the multiplier bar's zones, the coin counter and the lose screen's continue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/services/SimulatedAdsSdk.h"
#include "game/core/SharedPref.h"
#include "game/services/AdsHandler.h"
#include "game/ui/WinCoinHandler.h"
#include "platform/BuildSettings.h"
#include "support/KillAtEveryWrite.h"
#include "support/TestAds.h"
#include "support/TestDevice.h"
#include "tests/game/ui/UiFixture.h"

namespace rb {
namespace {

using test::UiFixture;

// Drives the win and lose popups through the real UI, frame by frame, over a store, a device and
// an advert SDK made for tests. The fixture builds the game once and lets its opening transition
// pass; a test then sets stored values and class-wide ones, calls ShowWinScreen or ShowLoseScreen,
// and presses buttons by name. Results are read back from the store, the recorded analytics events
// and the popups themselves. Several tests loop over cases in one fixture, so each round sets its
// own starting values again.
class WinLoseScreenTest : public UiFixture {
 protected:
  WinLoseScreenTest() {
    Ads::Install(&sdk);
    Device::Install(&device);
    // The simulated SDK moves on only when updated, so this hook ties adverts and rewards to the
    // frames a test steps.
    loop.AddHook(FrameLoop::Phase::Services, [this] { sdk.Update(); });
    store.SetString(SharedPref::PolicyPopupApear, "true");
    Create("AdsHandler")->AddComponent<AdsHandler>();
    // The game manager's own start-up builds level 0 (with no fighters authored) and the UI's
    // wires the buttons; both are done once the transition is over.
    Build(/*withGameManager=*/true, /*testing=*/false);
    StepSeconds(2.0f);
  }
  // Members are destroyed after this body, so the installed pointers are withdrawn while the SDK
  // and the device still exist.
  ~WinLoseScreenTest() override {
    Ads::Install(nullptr);
    Device::Install(nullptr);
  }

  int Coins() const { return Store::Get().GetInt(SharedPref::Coins); }
  // One WinCoinHandler stays in the scene when no coin is in the air, so it is taken off the
  // count; the payout test relies on this reaching exactly 0.
  int FlyingCoins() { return static_cast<int>(scene().FindObjectsOfType<WinCoinHandler>(true).size()) - 1; }
  bool WinShown() const { return Shown(handler->winPopup.targetPanel); }
  // Holds the multiplier bar at `mul`, as if its pointer had stopped in such a zone.
  void HoldMultiplier(int mul) {
    Step();
    // At speed 0 the pointer stays where it is, so no later frame enters another zone and replaces
    // the multiplier set next.
    handler->winPopup.coinMul->speed = 0.0f;
    handler->winPopup.coinMul->GetComponent<CoinMultiplier>()->SetMultiplier(mul);
  }

  test::LogCapture log;  // the level set-up complains of the empty rosters
  test::TestDevice device;
  SimulatedAdsSdk sdk{test::QuickAds(), 7};

 private:
  test::TestAdUnits units_;
};

TEST_F(WinLoseScreenTest, WinRaisesTheProgressionEveryFourthLevelAndFlipsTheModeTurn) {
  struct Case {
    GameType type;
    int level, turn, opponent, env;
    float power, health;
    // After the win.
    int turnAfter, opponentAfter, envAfter;
    float powerAfter, healthAfter;
  };
  // Worked row: level 7 becomes 8, a multiple of four, so opponent and arena go from 1 to 2, power
  // from 5 to 10 and health from 20 to 40. The turn follows the new level too: in `all`, level 1
  // becomes 2 and flips it, while 2 becomes 3 and does not.
  const Case cases[] = {
      {GameType::ragdoll, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {GameType::ragdoll, 3, 0, 0, 0, 0, 0, 0, 1, 1, 5, 20},
      {GameType::ragdoll, 7, 0, 1, 1, 5, 20, 0, 2, 2, 10, 40},
      {GameType::ragdoll, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // only `all` flips the turn
      {GameType::all, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0},
      {GameType::all, 2, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0},  // an odd new level leaves it
      {GameType::all, 3, 1, 0, 0, 0, 0, 0, 1, 1, 5, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " type " + std::string(GameTypeName(c.type)));
    store.SetInt(SharedPref::Level, c.level);
    store.SetInt(SharedPref::AngleFightTurn, c.turn);
    store.SetInt(SharedPref::OpponentLevel, c.opponent);
    store.SetInt(SharedPref::ENVLevel, c.env);
    store.SetFloat(SharedPref::OpponentPower, c.power);
    store.SetFloat(SharedPref::OpponentHealth, c.health);
    // The opponent's power lives both in the store and in this class-wide value; both start from
    // the row so that both can be checked after the win.
    CharacterExtension::opponenetPower = c.power;
    // Raised on purpose: the check after the win proves that the screen lowered all three, not
    // that they were already down.
    GameManager::startGame = CharacterExtension::canFight = CharacterExtension::isReacting = true;
    manager->gameType = c.type;
    // Cases share one recorder, so without this the count of one level_win would include earlier
    // rounds.
    analytics.events.clear();

    handler->ShowWinScreen();

    EXPECT_EQ(Store::Get().GetInt(SharedPref::Level), c.level + 1);
    EXPECT_EQ(Store::Get().GetInt(SharedPref::AngleFightTurn), c.turnAfter);
    EXPECT_EQ(Store::Get().GetInt(SharedPref::OpponentLevel), c.opponentAfter);
    EXPECT_EQ(Store::Get().GetInt(SharedPref::ENVLevel), c.envAfter);
    EXPECT_FLOAT_EQ(Store::Get().GetFloat(SharedPref::OpponentPower), c.powerAfter);
    EXPECT_FLOAT_EQ(Store::Get().GetFloat(SharedPref::OpponentHealth), c.healthAfter);
    EXPECT_FLOAT_EQ(CharacterExtension::opponenetPower, c.powerAfter);
    EXPECT_FALSE(GameManager::startGame || CharacterExtension::canFight || CharacterExtension::isReacting);
    const auto wins = analytics.Named("level_win");
    ASSERT_EQ(wins.size(), 1u);
    // The store already holds the raised level here, while the event must carry the old one.
    EXPECT_EQ(wins[0].params.at("level_number"), AnalyticsValue(c.level)) << "the level that was won";
    EXPECT_TRUE(wins[0].flushed);
    EXPECT_TRUE(WinShown());
  }
}

// The win that brings the next opponent and arena, killed at every write and sync it makes: the
// level, the opponent, the arena, their strength, the mode's turn and the win count are raised
// all together or not at all.
TEST_F(WinLoseScreenTest, AWinKilledAtAnyMomentKeepsTheWholeProgressionOrNone) {
  test::TempDir dir;
  // The save gets its own subfolder because KillAtEveryWrite removes the file's whole parent
  // folder before each run; the temporary folder itself stays.
  const auto file = dir.path() / "data" / "store.db";
  // With `all`, going from level 7 to 8 flips the turn and also brings the next opponent, so this
  // single win changes all seven values.
  manager->gameType = GameType::all;
  const auto runs = test::KillAtEveryWrite(
      file,
      [](Store& s) {
        s.SetInt(SharedPref::Level, 7);
        s.SetInt(SharedPref::OpponentLevel, 1);
        s.SetInt(SharedPref::ENVLevel, 1);
        s.SetFloat(SharedPref::OpponentPower, 5.0f);
        s.SetFloat(SharedPref::OpponentHealth, 20.0f);
        s.SetInt(SharedPref::AngleFightTurn, 1);
        s.SetInt(SharedPref::winCount, 7);
      },
      [this] { handler->ShowWinScreen(); });
  // The first map must name every key the preparation writes, since a killed run's save is
  // compared with it as a whole. The second is checked key by key on the finished run, so a win
  // may write further keys.
  test::ExpectWholeOrNone(runs,
                          {{"Level", "int 7"},
                           {"OpponentLevel", "int 1"},
                           {"ENVLevel", "int 1"},
                           {"OpponentPower", "float 5.0"},
                           {"OpponentHealth", "float 20.0"},
                           {"AngleFightTurn", "int 1"},
                           {"winCount", "int 7"}},
                          {{"Level", "int 8"},
                           {"OpponentLevel", "int 2"},
                           {"ENVLevel", "int 2"},
                           {"OpponentPower", "float 10.0"},
                           {"OpponentHealth", "float 40.0"},
                           {"AngleFightTurn", "int 0"},
                           {"winCount", "int 8"}});
}

TEST_F(WinLoseScreenTest, PlainRewardFliesTenCoinsEachAndClosesOneSecondAfterTheLastCoin) {
  struct Case {
    int base, earning, coins;
  };
  // 30 + 0 pays 3 coins of 10, and 30 + 20 pays 5: the earning value is added to the base, not
  // multiplied.
  for (const Case c : {Case{30, 0, 3}, Case{30, 20, 5}}) {
    SCOPED_TRACE(c.base + c.earning);
    store.SetInt(SharedPref::Coins, 7);
    store.SetInt(SharedPref::EarningMultiplier, c.earning);
    UiBaseClass::coins = c.base;
    // Read before the win raises it, so the level built after closing is this one plus 1.
    const int level = Store::Get().GetInt(SharedPref::Level);
    handler->ShowWinScreen();
    Step();
    EXPECT_EQ(handler->winPopup.gemAmount->text, std::to_string(c.base + c.earning));
    analytics.events.clear();

    Click("continueBtn");  // the press lands in the second of these frames
    // Both buttons go dead with the first press, so neither can start a second payout while coins
    // fly.
    EXPECT_FALSE(handler->winPopup.continueBtn->interactable());
    EXPECT_FALSE(handler->winPopup.claimBtn->interactable());
    // The press has already used one frame of the payout, so it is taken off to stop at 0.75 s.
    StepSeconds(0.75f - kFrame);
    EXPECT_EQ(Coins(), 17) << "one coin has landed";
    EXPECT_GT(FlyingCoins(), 0);
    // Each coin adds 0.08 s and the closing wait is 1 s: 1.24 s for 3 coins, 1.40 s for 5. The
    // checks stand 0.1 s either side of that moment.
    const float closeAt = static_cast<float>(c.coins) * 0.08f + 1.0f;
    StepSeconds(closeAt - 0.75f - 0.1f);
    EXPECT_EQ(Coins(), 7 + 10 * c.coins);
    EXPECT_EQ(FlyingCoins(), 0) << "a landed coin removes itself";
    EXPECT_TRUE(WinShown());
    StepSeconds(0.2f);
    EXPECT_FALSE(WinShown());
    // The next level is built at the raised level and its menu is back.
    const auto starts = analytics.Named("level_start");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].params.at("level_number"), AnalyticsValue(level + 1));
    EXPECT_NE(UiDriver::FindButton("playBtn"), nullptr);
  }
}

TEST_F(WinLoseScreenTest, ClaimPaysTheMultiplierInForceWhenTheRewardIsGranted) {
  struct Case {
    int base, mul, coins;
    const char* label;
  };
  // 50 x 3 and 30 x 5 both give 150, hence 15 coins. A multiplier of 0 pays nothing, yet the
  // screen must still close.
  for (const Case c : {Case{50, 3, 15, "150"}, Case{30, 5, 15, "150"}, Case{30, 0, 0, "0"}}) {
    SCOPED_TRACE(c.mul);
    // Each round shows an advert, so the next one has to be ready before the claim is pressed.
    ASSERT_TRUE(StepUntil([&] { return AdsHandler::IsRewardedAdReady(); }));
    store.SetInt(SharedPref::Coins, 0);
    UiBaseClass::coins = c.base;
    handler->ShowWinScreen();
    HoldMultiplier(c.mul);
    Click("claimBtn");
    ASSERT_TRUE(sdk.CurrentAdvert());
    EXPECT_EQ(sdk.CurrentAdvert()->customData, "+" + std::to_string(10 * c.coins) + " COINS")
        << "the advert's screen promises what the reward pays";
    EXPECT_TRUE(handler->winPopup.continueBtn->interactable()) << "nothing is paid before the reward";
    ASSERT_TRUE(StepUntil([&] { return !handler->winPopup.continueBtn->interactable(); }, 5 * 60));
    EXPECT_EQ(handler->winPopup.gemAmount->text, c.label);
    ASSERT_TRUE(StepUntil([&] { return !WinShown(); }, 5 * 60));
    EXPECT_EQ(Coins(), 10 * c.coins);
  }
}

TEST_F(WinLoseScreenTest, ARewardGrantedAfterThePlainPayoutBeganPaysNothingMore) {
  ASSERT_TRUE(StepUntil([&] { return AdsHandler::IsRewardedAdReady(); }));
  UiBaseClass::coins = 30;
  handler->ShowWinScreen();
  // A multiplier of 5 makes a wrongly added reward plain: it would bring 150 on top of the plain
  // 30.
  HoldMultiplier(5);
  Click("claimBtn");
  analytics.events.clear();
  Click("continueBtn");  // while the advert is still running
  ASSERT_TRUE(StepUntil([&] { return !WinShown(); }, 5 * 60));
  StepSeconds(4.0f);  // past the reward and as long again as a second payout would take
  EXPECT_EQ(sdk.showCount(), 1);
  EXPECT_FALSE(sdk.CurrentAdvert().has_value()) << "the advert has run to its reward";
  EXPECT_EQ(Coins(), 30);
  EXPECT_EQ(analytics.Named("level_start").size(), 1u) << "the next level is built once";
}

TEST_F(WinLoseScreenTest, MultiplierBarNamesEachZoneItsPointerEnters) {
  UiBaseClass::coins = 30;
  store.SetInt(SharedPref::EarningMultiplier, 5);  // the earning upgrade adds to the base first
  handler->ShowWinScreen();
  std::vector<int> seen;
  for (int i = 0; i < 125; ++i) {  // a little over one sweep there and back
    Step();
    // Records a value only when it changes, so turning round inside an end zone gives one entry:
    // 2, 3, 5, 3, 2 going out, then 3, 5, 3, 2 coming back.
    if (seen.empty() || seen.back() != CoinMultiplier::coinMultiplier) seen.push_back(CoinMultiplier::coinMultiplier);
  }
  EXPECT_EQ(seen, (std::vector<int>{2, 3, 5, 3, 2, 3, 5, 3, 2}));
  Text* offer = handler->winPopup.claimBtn->transform().Find("coinsFinalValue")->gameObject().GetComponent<Text>();
  EXPECT_EQ(offer->text, "GET 70") << "(30 + 5) x 2";
}

TEST_F(WinLoseScreenTest, LoseScreenKeepsTheProgressionAndContinueRebuildsTheSameLevel) {
  // Values other than 0, so a reset would show up as clearly as a raise.
  store.SetInt(SharedPref::Level, 5);
  store.SetInt(SharedPref::OpponentLevel, 1);
  store.SetInt(SharedPref::AngleFightTurn, 1);
  GameManager::startGame = true;
  analytics.events.clear();
  handler->ShowLoseScreen();
  EXPECT_FALSE(GameManager::startGame);
  EXPECT_TRUE(Shown(handler->losePopup.targetPanel));
  const auto loses = analytics.Named("level_lose");
  ASSERT_EQ(loses.size(), 1u);
  EXPECT_EQ(loses[0].params.at("level_number"), AnalyticsValue(5));
  EXPECT_EQ(Store::Get().GetInt(SharedPref::Level), 5);
  EXPECT_EQ(Store::Get().GetInt(SharedPref::OpponentLevel), 1);
  EXPECT_EQ(Store::Get().GetInt(SharedPref::AngleFightTurn), 1);

  Step();
  // No coins fly here, so the panel is expected to be gone as soon as the click is done.
  Click("continueBtn");
  EXPECT_FALSE(Shown(handler->losePopup.targetPanel));
  EXPECT_EQ(Store::Get().GetInt(SharedPref::Level), 5);
  EXPECT_EQ(Store::Get().GetInt(SharedPref::AngleFightTurn), 1);
  const auto starts = analytics.Named("level_start");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].params.at("level_number"), AnalyticsValue(5));
  EXPECT_NE(UiDriver::FindButton("playBtn"), nullptr);
}

TEST(CoinsUpdaterTest, CountsUpAtAFifthOfTheGapNeverBelowTenAndShowsADropAtOnce) {
  test::SceneFixture f;
  test::MemoryStore store;
  // The installed store is a local, so it is uninstalled at the end of the test before it goes out
  // of scope.
  Store::Install(&store);
  store.SetInt(SharedPref::Coins, 1000);
  GameObject* label = f.Create("Coins");
  Text* text = label->AddComponent<Text>();
  auto* counter = label->AddComponent<CoinsUpdater>();
  counter->myTxt = text;
  EXPECT_TRUE(CoinsUpdater::updateCash);

  f.Step();
  EXPECT_EQ(text->text, "1") << "from 0 the floor speed of 10 coins per second";
  f.Step();
  EXPECT_EQ(text->text, "5") << "then a fifth of the remaining 999 per second";
  // The counter lowers the flag itself once the shown number has reached the stored one.
  ASSERT_TRUE(f.StepUntil([] { return !CoinsUpdater::updateCash; }));
  EXPECT_EQ(text->text, "1000");

  store.SetInt(SharedPref::Coins, 200);
  // The finished count lowered the flag, so it is raised again to make the counter look at the
  // store. The fall from 1000 to 200 must then show within one frame.
  CoinsUpdater::updateCash = true;
  f.Step();
  EXPECT_EQ(text->text, "200");
  // The flag is class-wide and outlives this scene, so it is put down explicitly.
  CoinsUpdater::updateCash = false;
  Store::Install(nullptr);
}

}  // namespace
}  // namespace rb

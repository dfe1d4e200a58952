// Level set-up: the mode rule, "level_start", arena and fighter selection by the stored keys
// (with wrapping), the reset of the previous level, obstacles, the guns 8 s into a fight, the
// upgrade tutorial and the review trigger at every third level.
#include <gtest/gtest.h>

#include <climits>

#include "GameManagerFixture.h"
#include "game/core/SharedPref.h"
#include "platform/BuildSettings.h"

namespace rb {
namespace {

using test::GameManagerFixture;

// Only the type "all" looks at the turn: 0 gives ragdoll and 1 gives angle. A concrete type keeps
// its mode whatever the turn, as ragdoll does with turn 1.
TEST(GameManagerRules, LevelModeFollowsTheGameTypeAndTheTurn) {
  struct Case {
    GameType type;
    int turn;
    GameType mode;
  };
  for (const Case c : {Case{GameType::all, 0, GameType::ragdoll}, Case{GameType::all, 1, GameType::angle},
                       Case{GameType::ragdoll, 1, GameType::ragdoll}, Case{GameType::angle, 0, GameType::angle},
                       Case{GameType::ninja, 1, GameType::ninja}})
    EXPECT_EQ(GameManager::LevelMode(c.type, c.turn), c.mode) << GameTypeName(c.type) << " turn " << c.turn;
}

// No type may be swapped for another or logged as an error.
TEST(GameManagerRules, EveryModeIsPlayedAsRequested) {
  test::LogCapture log;
  for (GameType t : {GameType::all, GameType::ragdoll, GameType::angle, GameType::ninja})
    EXPECT_EQ(GameManager::PlayableGameType(t), t) << GameTypeName(t);
  EXPECT_TRUE(log.errors.empty());
}

// A divisor of 0 returns the dividend, so 5 and 0 give 5. Otherwise the sign follows the dividend
// as with the built-in operator: -7 and 3 give -1, 7 and -3 give 1. INT_MIN with -1 needs its own
// care, because the built-in remainder is undefined there; the result must be 0.
TEST(GameManagerRules, RemainderOfZeroIsTheDividend) {
  struct Case {
    int dividend, divisor, remainder;
  };
  for (const Case c : {Case{9, 3, 0}, Case{10, 3, 1}, Case{0, 3, 0}, Case{5, 0, 5}, Case{0, 0, 0}, Case{-7, 3, -1},
                       Case{7, -3, 1}, Case{INT_MIN, -1, 0}})
    EXPECT_EQ(GameManager::Remainder(c.dividend, c.divisor), c.remainder) << c.dividend << " % " << c.divisor;
}

// The test stores no level or index, so it also pins the defaults: level 0, arena 0 and fighter 0
// on both sides. The argument true marks the first level after launch.
TEST_F(GameManagerFixture, FirstLevelBuildsArenaZeroBothFightersAndReportsLevelStart) {
  gm->SetLevel(true);

  ASSERT_EQ(analytics.events.size(), 1u);
  EXPECT_EQ(analytics.events[0].name, "level_start");
  EXPECT_EQ(analytics.events[0].params, (AnalyticsParams{{"level_number", 0}}));
  EXPECT_TRUE(analytics.events[0].flushed);

  EXPECT_TRUE(environments->activeSelf()) << "the arena's parent is switched on with it";
  EXPECT_TRUE(gm->environmentData[0].ENV->activeSelf());
  EXPECT_FALSE(gm->environmentData[1].ENV->activeSelf());
  EXPECT_FALSE(gm->environmentData[2].ENV->activeSelf());
  EXPECT_TRUE(gm->general.ragDollCam->activeSelf());
  EXPECT_FALSE(gm->general.ninjaCam->activeSelf());
  EXPECT_FALSE(gm->general.poseTut->activeSelf());

  PlayerController* player = livePlayer();
  EnemyAI* enemy = liveEnemy();
  ASSERT_TRUE(player && enemy);
  EXPECT_EQ(player->gameObject().name, "Player");
  EXPECT_EQ(enemy->gameObject().name, "Enemy");
  EXPECT_EQ(player->gameObject().sourceTemplate().name(), "Player0");
  EXPECT_EQ(enemy->gameObject().sourceTemplate().name(), "Enemy0");
  EXPECT_TRUE(player->gameObject().activeSelf() && enemy->gameObject().activeSelf());
  EXPECT_EQ(player->transform().position(), gm->environmentData[0].playerPos->position());
  EXPECT_EQ(enemy->transform().position(), gm->environmentData[0].enemyPos->position());
  // The dot product of two equal unit quaternions is 1, and the tolerance absorbs rounding.
  EXPECT_NEAR(Quaternion::Dot(enemy->transform().rotation(), gm->environmentData[0].enemyPos->rotation()), 1.0f, 1e-5f);

  const auto& slots = gm->general.targetGroup->targets;
  // An assertion, because the next lines index slots 0 and 1.
  ASSERT_GE(slots.size(), 2u);
  EXPECT_EQ(slots[0].target.get(), enemy->targetCam.get()) << "slot 0 follows the opponent";
  EXPECT_EQ(slots[1].target.get(), player->targetCam.get()) << "slot 1 follows the player";
  EXPECT_EQ(ui->general.playerInfo.get(), player) << "the name field updates the player's label";

  EXPECT_FALSE(gm->general.guns->activeSelf());
  EXPECT_EQ(ActiveCount(gm->playerGuns) + ActiveCount(gm->opponentGuns), 0);
  EXPECT_FLOAT_EQ(TimeScaleHandler::targetTimeScale, 1.0f);
  EXPECT_FLOAT_EQ(TimeScaleHandler::speed, 99.0f);
  // The extra frames give a review request time to appear. Level 0 is a multiple of 3, so only the
  // first-level argument holds it back.
  fixture.Step(3);
  EXPECT_TRUE(review.requests.empty()) << "no review at the first level after launch";
}

// With testing off the manager builds the level by itself, without a SetLevel call here. Checks at
// 0.4 s and 0.6 s bracket the half second, and the policy address must already be copied at the
// first of them.
TEST_F(GameManagerFixture, StartUpBuildsTheFirstLevelHalfASecondAfterStart) {
  const std::string savedUrl = BuildSettings::Current().privacyPolicyUrl;
  BuildSettings::Current().privacyPolicyUrl = "file:///privacy.html";
  gm->testing = false;
  fixture.StepSeconds(0.4f);
  EXPECT_EQ(GameManager::privacyPolicyURL, "file:///privacy.html");
  EXPECT_EQ(CountEvents("level_start"), 0);
  EXPECT_FALSE(livePlayer());
  fixture.StepSeconds(0.2f);
  EXPECT_EQ(CountEvents("level_start"), 1);
  EXPECT_TRUE(livePlayer() && liveEnemy());
  EXPECT_TRUE(review.requests.empty());
  BuildSettings::Current().privacyPolicyUrl = savedUrl;
}

// Type "all" with turn 1 resolves to the angle mode. The template's root is inactive, so the copy
// must be switched on as part of the build.
TEST_F(GameManagerFixture, APoseFightTurnBuildsACopyOfThePoseFightLevelInsteadOfRagdollFighters) {
  gm->angleFight = Template("AngleFight", [](GameObject& root) { root.SetActive(false); });
  gm->gameType = GameType::all;
  store.SetInt(SharedPref::AngleFightTurn, 1);
  store.SetInt(SharedPref::Level, 2);
  gm->SetLevel(false);
  ASSERT_TRUE(gm->currentAngleFight);
  EXPECT_TRUE(gm->currentAngleFight->activeSelf());
  EXPECT_FALSE(livePlayer() || liveEnemy());
  EXPECT_EQ(CountEvents("level_start"), 1);
  // The next level resets it.
  store.SetInt(SharedPref::AngleFightTurn, 0);
  // This reference turns false once its object is destroyed. Destruction takes effect at the end
  // of the frame, hence the step before the check.
  Ref<GameObject> copy = gm->currentAngleFight;
  gm->SetLevel(false);
  fixture.Step();
  EXPECT_FALSE(copy);
  EXPECT_TRUE(livePlayer() && liveEnemy());
}

// An index is used as stored while it lies inside its list. One equal to the count, above it or
// below 0 becomes 0, and that 0 is written back. The character index is given only valid values
// here, so its own wrapping is not covered.
TEST_F(GameManagerFixture, StoredIndexesSelectArenaAndFightersAndWrapToZero) {
  struct Case {
    int envLevel, opponentLevel, characterIndex;
    int arena, opponent;  // what is built
    int storedEnv, storedOpponent;
  };
  const Case cases[] = {
      {1, 2, 3, 1, 2, 1, 2},
      {kArenas, kFighters, 0, 0, 0, 0, 0},          // reached the end: back to 0, stored
      {kArenas + 4, kFighters + 1, 1, 0, 0, 0, 0},  // passed it
      {-2, -1, 2, 0, 0, 0, 0},                      // a damaged store gives no out-of-range index
  };
  for (const Case& c : cases) {
    store.SetInt(SharedPref::ENVLevel, c.envLevel);
    store.SetInt(SharedPref::OpponentLevel, c.opponentLevel);
    store.SetInt(SharedPref::CurrentCharacterIndex, c.characterIndex);
    gm->SetLevel(false);
    SCOPED_TRACE("ENVLevel " + std::to_string(c.envLevel) + ", OpponentLevel " + std::to_string(c.opponentLevel));
    // Going through all arenas also shows that the one used by the previous row was switched off.
    for (int i = 0; i < kArenas; ++i)
      EXPECT_EQ(gm->environmentData[i].ENV->activeSelf(), i == c.arena) << "arena " << i;
    EXPECT_EQ(gm->currentLevelData.playerPos.get(), gm->environmentData[c.arena].playerPos.get());
    EXPECT_EQ(gm->currentLevelData.enemyPos.get(), gm->environmentData[c.arena].enemyPos.get());
    ASSERT_TRUE(liveEnemy() && livePlayer());
    EXPECT_EQ(liveEnemy()->gameObject().sourceTemplate().name(), "Enemy" + std::to_string(c.opponent));
    EXPECT_EQ(livePlayer()->gameObject().sourceTemplate().name(), "Player" + std::to_string(c.characterIndex));
    // The default 99 matches no expected value, so a missing key fails the check instead of
    // passing for 0.
    EXPECT_EQ(store.GetInt(SharedPref::ENVLevel, 99), c.storedEnv);
    EXPECT_EQ(store.GetInt(SharedPref::OpponentLevel, 99), c.storedOpponent);
    // Lets this row's pending destruction finish before the next level is built.
    fixture.Step();
  }
}

TEST_F(GameManagerFixture, NextLevelDestroysThePreviousFightersAndHidesItsGuns) {
  gm->SetLevel(true);
  Ref<PlayerController> oldPlayer = livePlayer();
  Ref<EnemyAI> oldEnemy = liveEnemy();
  fixture.Step();
  // Guns, the reaction flag and slow motion are all set on purpose, so the checks below prove that
  // SetLevel resets them and did not just find them at their defaults.
  gm->GetAnyGun();
  CharacterExtension::isReacting = true;
  TimeScaleHandler::SetTimeScale(0.1f, 0.5f);

  gm->SetLevel(false);
  // Out of the fight at once, gone at the end of the frame.
  EXPECT_FALSE(oldPlayer->gameObject().activeSelf());
  EXPECT_FALSE(oldEnemy->gameObject().activeSelf());
  EXPECT_NE(livePlayer(), oldPlayer.get());
  EXPECT_NE(liveEnemy(), oldEnemy.get());
  EXPECT_FALSE(gm->general.guns->activeSelf());
  EXPECT_EQ(ActiveCount(gm->playerGuns) + ActiveCount(gm->opponentGuns), 0);
  EXPECT_FALSE(CharacterExtension::isReacting);
  EXPECT_FLOAT_EQ(TimeScaleHandler::targetTimeScale, 1.0f);
  EXPECT_FLOAT_EQ(TimeScaleHandler::speed, 99.0f);

  fixture.Step();
  EXPECT_FALSE(oldPlayer);
  EXPECT_FALSE(oldEnemy);
  int players = 0, enemies = 0;
  // Counting roots by name finds a leftover or doubled fighter that the live pointers would not
  // reveal. Each comparison adds 1 when true.
  for (GameObject* root : fixture.scene().rootObjects()) {
    players += root->name == "Player";
    enemies += root->name == "Enemy";
  }
  EXPECT_EQ(players, 1);
  EXPECT_EQ(enemies, 1);
}

// The obstacle can differ from one build to the next, so the test builds 24 levels: every one must
// show a single kind of obstacle, and both kinds must turn up at least once.
TEST_F(GameManagerFixture, EachLevelShowsTheFenceOrExactlyOneHurdle) {
  int fences = 0, hurdles = 0;
  for (int i = 0; i < 24; ++i) {
    gm->SetLevel(false);
    const bool fence = gm->general.fence->activeSelf();
    EXPECT_EQ(ActiveHurdles(), fence ? 0 : 1);
    fences += fence;
    hurdles += !fence;
    // Ends the frame so that destroyed fighters do not pile up over the 24 builds.
    fixture.Step();
  }
  EXPECT_GT(fences, 0);
  EXPECT_GT(hurdles, 0);
}

TEST_F(GameManagerFixture, GunsAppearEightSecondsAfterPlayNotAfterTheBuild) {
  gm->SetLevel(true);
  // Longer than the 8 s delay, so a timer started by the build would already have shown the guns.
  fixture.StepSeconds(10.0f);
  EXPECT_FALSE(gm->general.guns->activeSelf()) << "the gun sequence waits for the play button";

  GameManager::startGame = true;
  // 7.8 s and then 8.2 s after play bracket the delay.
  fixture.StepSeconds(7.8f);
  EXPECT_FALSE(gm->general.guns->activeSelf());
  fixture.StepSeconds(0.4f);
  EXPECT_TRUE(gm->general.guns->activeSelf());
  EXPECT_EQ(ActiveCount(gm->playerGuns), 1);
  EXPECT_EQ(ActiveCount(gm->opponentGuns), 1);
}

// Pick-ups belong to the fist fight: a gun sequence still waiting when the menu turns the level
// into a pose or ninja fight shows none there (nor rings its bell), while one that ends in
// another fist fight still draws them.
TEST_F(GameManagerFixture, AGunSequenceLeftOverFromAFistFightShowsNoGunsInAnotherMode) {
  // The angle row builds its level from this template.
  gm->angleFight = Template("AngleFight", [](GameObject& root) { root.SetActive(false); });
  struct Case {
    GameType next;
    bool guns;
  };
  for (const Case c : {Case{GameType::angle, false}, Case{GameType::ninja, false}, Case{GameType::ragdoll, true}}) {
    SCOPED_TRACE(static_cast<int>(c.next));
    // The flag is static and still true from the previous row; left set, the new gun sequence
    // would not wait for play.
    GameManager::startGame = false;
    gm->gameType = GameType::ragdoll;
    gm->SetLevel(false);  // a fist fight whose gun sequence waits for play
    gm->gameType = c.next;
    // This second build comes while the first sequence is still waiting. In the ragdoll row two
    // fist fights are therefore set up before play, yet only one gun a side may appear.
    gm->SetLevel(false);  // the mode chosen in the menu before play
    fixture.Step();
    GameManager::startGame = true;
    fixture.StepSeconds(8.5f);
    EXPECT_EQ(gm->general.guns->activeSelf(), c.guns);
    EXPECT_EQ(ActiveCount(gm->playerGuns) + ActiveCount(gm->opponentGuns), c.guns ? 2 : 0);
  }
}

// Replay starts the fight through the button's click listeners, so startGame becomes true here
// only because this listener sets it. One call must give exactly one press and one new
// "level_start".
TEST_F(GameManagerFixture, ReplayRebuildsTheLevelAndPressesPlay) {
  GameObject* canvas = fixture.Create("PlayCanvas");
  canvas->AddComponent<Canvas>();
  Button* play = UiFactory::CreateButton("playBtn", &canvas->transform(), {100, 50});
  int presses = 0;
  play->onClick.AddListener([&] {
    ++presses;
    GameManager::startGame = true;
  });
  ui->mainUiPanel.playBtn = play;
  store.SetInt(SharedPref::Level, 3);
  // As the first level after launch this build asks for no review, so the single request counted
  // below comes from the replay.
  gm->SetLevel(true);
  Ref<PlayerController> before = livePlayer();

  gm->Replay();
  EXPECT_EQ(presses, 1);
  EXPECT_TRUE(GameManager::startGame);
  EXPECT_NE(livePlayer(), before.get());
  EXPECT_EQ(CountEvents("level_start"), 2);
  fixture.Step();
  EXPECT_EQ(review.requests.size(), 1u) << "a replay at a multiple of 3 asks again";
  // The gun delay runs again from the press made by Replay.
  fixture.StepSeconds(8.2f);
  EXPECT_TRUE(gm->general.guns->activeSelf());
  EXPECT_EQ(ActiveCount(gm->playerGuns), 1);
}

TEST_F(GameManagerFixture, HealthRefreshReachesThePlayersFighter) {
  gm->CheckOAndPHealths();  // no fighter yet: nothing to refresh
  gm->SetLevel(true);
  fixture.Step();
  // The values are stored after the level is built, and no frame runs before the checks, so the
  // expected numbers can only come from the refresh call.
  store.SetFloat(SharedPref::PlayerHealth, 25.0f);
  store.SetFloat(SharedPref::PlayerPower, 3.0f);
  gm->CheckOAndPHealths();
  EXPECT_FLOAT_EQ(livePlayer()->myHealthInfo.myHealth, 125.0f);
  EXPECT_FLOAT_EQ(CharacterExtension::playerPower, 3.0f);
}

// The order of the rows matters. The third shows the tutorial and stores "True"; the fourth
// repeats the same type and level and must stay hidden because of that value. The type "all" at
// level 2 neither shows it nor stores anything.
TEST_F(GameManagerFixture, UpgradeTutorialShowsOnceAtLevelTwoOfARagdollGame) {
  GameObject* tutorial = fixture.Create("UpgradeTutorial");
  tutorial->SetActive(false);
  ui->mainUiPanel.upgradetut = tutorial;
  struct Case {
    GameType type;
    int level;
    bool shows;
  };
  for (const Case c : {Case{GameType::all, 2, false}, Case{GameType::ragdoll, 1, false},
                       Case{GameType::ragdoll, 2, true}, Case{GameType::ragdoll, 2, false}}) {
    gm->gameType = c.type;
    store.SetInt(SharedPref::Level, c.level);
    // Hidden again before each build, so an active tutorial can only come from this SetLevel.
    tutorial->SetActive(false);
    gm->SetLevel(false);
    EXPECT_EQ(tutorial->activeSelf(), c.shows) << GameTypeName(c.type) << " level " << c.level;
    EXPECT_EQ(store.GetString(SharedPref::UpgradeTutorial, "") == "True", c.type == GameType::ragdoll && c.level == 2);
    fixture.Step();
  }
}

// Levels 0, 3, 3, 6 and 9 each add a request, 5 in total. The repeated 3 is a retry of the same
// level and must ask again.
TEST_F(GameManagerFixture, ReviewIsRequestedAfterAFightAtEveryThirdLevelAndOnEveryRetry) {
  test::LogCapture log;
  std::size_t expected = 0;
  for (int level : {0, 1, 2, 3, 3, 4, 5, 6, 7, 9}) {
    store.SetInt(SharedPref::Level, level);
    gm->SetLevel(false);
    // The request is checked a frame after the build, not straight after SetLevel returns.
    fixture.Step();
    expected += level % 3 == 0;
    EXPECT_EQ(review.requests.size(), expected) << "level " << level;
    EXPECT_EQ(analytics.events.back().params.at("level_number"), AnalyticsValue(level));
  }
  EXPECT_TRUE(log.HasInfo("Review can be requested: yes"));
  EXPECT_TRUE(log.HasInfo("Review can be requested: no"));

  // Level 6 would qualify by number, so the missing request is due to the argument true alone.
  store.SetInt(SharedPref::Level, 6);
  gm->SetLevel(true);
  fixture.Step();
  EXPECT_EQ(review.requests.size(), expected) << "never at the first level after launch";
  // Ten builds in the loop and this last one; the event is sent whether or not a review is asked
  // for.
  EXPECT_EQ(CountEvents("level_start"), 11);
}

// Plays the review service by hand: the manager polls each operation's done flag across frames, so
// the test fills in a result, sets the flag and steps.
TEST_F(GameManagerFixture, ReviewLaunchesWithTheRequestsTokenAndDropsItAfterwards) {
  store.SetInt(SharedPref::Level, 3);
  gm->SetLevel(false);
  fixture.Step();
  ASSERT_EQ(review.requests.size(), 1u);
  fixture.Step(5);
  EXPECT_TRUE(review.launches.empty()) << "the launch waits for the request";

  review.requests[0]->reviewInfo = ReviewInfo{"token-1"};
  review.requests[0]->done = true;
  fixture.Step(2);
  ASSERT_EQ(review.launchedTokens, std::vector<std::string>{"token-1"});
  // The review info is kept while the launch is running and dropped only when the launch reports
  // done.
  ASSERT_TRUE(gm->_playReviewInfo);
  EXPECT_EQ(gm->_playReviewInfo->token, "token-1");

  review.launches[0]->done = true;
  fixture.Step(2);
  EXPECT_FALSE(gm->_playReviewInfo);
}

// Setting done ends the wait, and the error then stops the flow: no launch follows and no review
// info is kept.
TEST_F(GameManagerFixture, FailedReviewRequestEndsWithoutLaunching) {
  store.SetInt(SharedPref::Level, 0);
  gm->SetLevel(false);
  fixture.Step();
  ASSERT_EQ(review.requests.size(), 1u);
  review.requests[0]->error = "quota";
  review.requests[0]->done = true;
  fixture.Step(3);
  EXPECT_TRUE(review.launches.empty());
  EXPECT_FALSE(gm->_playReviewInfo);
}

}  // namespace
}  // namespace rb

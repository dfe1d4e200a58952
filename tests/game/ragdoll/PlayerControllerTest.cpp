// The player's walk from the joystick (its dead band, the stop distance) and both fighters'
// starting health.
#include <cctype>
#include <string>

#include "content/FighterAnimations.h"
#include "game/core/SharedPref.h"
#include "game/ragdoll/EnemyNames.h"
#include "tests/game/ragdoll/FightWorld.h"

namespace rb {
namespace {

// One row of the walk test: the fighter starts in `before`, gets a stick value and a distance to
// the opponent, and is judged on the direction it ends in and how far it moved. The sign of
// `moved` also selects which speed the expected distance uses.
struct StickCase {
  const char* name;
  MoveDirection before;
  float h;
  float distance;
  MoveDirection after;
  float moved;  // along the fighter's facing, in units of one step at full speed
};

// kStopForcing doubles as a distance in the rows below, so TooCloseAnimatesButStays stands exactly
// on the limit: a distance equal to stopForcing already blocks the step.
constexpr float kFar = 3.0f, kStopForcing = 0.8f;
// The dead band is one-sided and depends on the current state. From idle, 0.1 does nothing and
// 0.11 walks, yet -0.01 is enough to walk back; 0.05 keeps a walk going but does not start one.
const StickCase kSticks[] = {
    {"ReleasedWhileWalkingStops", MoveDirection::forward, 0.0f, kFar, MoveDirection::idle, 0.0f},
    {"SmallPushFromStandStaysIdle", MoveDirection::idle, 0.05f, kFar, MoveDirection::idle, 0.0f},
    {"SmallPushWhileWalkingKeepsWalking", MoveDirection::forward, 0.05f, kFar, MoveDirection::forward, 1.0f},
    {"EdgeOfTheDeadBandStartsNoWalk", MoveDirection::idle, 0.1f, kFar, MoveDirection::idle, 0.0f},
    {"PastTheDeadBandWalks", MoveDirection::idle, 0.11f, kFar, MoveDirection::forward, 1.0f},
    {"AnyPullWalksBack", MoveDirection::idle, -0.01f, kFar, MoveDirection::backward, -1.0f},
    {"TooCloseAnimatesButStays", MoveDirection::idle, 1.0f, kStopForcing, MoveDirection::forward, 0.0f},
    {"TooCloseBackwardsStaysToo", MoveDirection::idle, -1.0f, kStopForcing - 0.1f, MoveDirection::backward, 0.0f},
};

class JoystickWalk : public ::testing::TestWithParam<StickCase> {};

TEST_P(JoystickWalk, DeadBandAndStopDistance) {
  const StickCase& c = GetParam();
  // The two speeds differ so that using the wrong one shows: a forward step is 1.5 * 0.02 = 0.03,
  // a backward one 1.0 * 0.02 = 0.02.
  constexpr float kForward = 1.5f, kBackward = 1.0f, kStep = 0.02f;
  test::FightWorld w;
  GameObject* root = w.Create("Player");
  auto* anim = root->AddComponent<Animator>();
  anim->SetController(FighterAnimations::SharedController());
  auto* player = root->AddComponent<PlayerController>();
  player->myHealthInfo.myAnim = anim;
  player->forwardSpeedMultiplier = kForward;
  player->backwardSpeedMultiplier = kBackward;
  player->stopForcing = kStopForcing;
  player->SetJoystick(w.stick);
  // The starting direction goes in both through the animation call and the field, because the
  // outcome depends on it: a push of 0.05 ends idle from idle but forward from forward.
  player->SetNormalAnimations(c.before);
  player->myMoveDirection = c.before;
  // Written by hand, since this test creates no opponent to measure against.
  CharacterExtension::distanceBWPlayers = c.distance;
  w.stick->SetFromDevices({c.h, 0.0f});
  // No frame runs here and the movement method is called directly, so the frame length has to be
  // set by hand.
  Time::deltaTime = kStep;

  player->SetMovementAnimations();
  EXPECT_EQ(player->myMoveDirection, c.after);
  // The three flags must agree with the direction together: the one that matches is set and the
  // other two are clear, so no old walk flag may linger.
  EXPECT_EQ(anim->GetBool("Idle"), c.after == MoveDirection::idle);
  EXPECT_EQ(anim->GetBool("WalkForward"), c.after == MoveDirection::forward);
  EXPECT_EQ(anim->GetBool("WalkBackward"), c.after == MoveDirection::backward);
  // Rows with `moved` at 0 fall to the backward speed, which is harmless because the product is 0
  // either way.
  const float speed = c.moved > 0 ? kForward : kBackward;
  EXPECT_NEAR(root->transform().position().z, c.moved * speed * kStep, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Cases, JoystickWalk, ::testing::ValuesIn(kSticks),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(JoystickWalk, StandsIdleWhileTheFightIsNotRunning) {
  test::FightWorld w;
  GameObject* root = w.Create("Player");
  auto* anim = root->AddComponent<Animator>();
  anim->SetController(FighterAnimations::SharedController());
  auto* player = root->AddComponent<PlayerController>();
  player->myHealthInfo.myAnim = anim;
  // A full push, far past the 0.11 that starts a walk above. What differs is that this test never
  // sets GameManager::startGame.
  w.stick->SetFromDevices({1.0f, 0.0f});
  w.StepSeconds(0.5f);
  EXPECT_EQ(player->myMoveDirection, MoveDirection::idle);
  EXPECT_TRUE(anim->GetBool("Idle"));
  EXPECT_EQ(root->transform().position(), Vector3{});
}

// The opponent throws its strikes only once the fighters are within striking range, and keeps
// throwing them while they are.
TEST(EnemyStrikes, OnlyWithinStrikingRange) {
  test::FightWorld w;
  GameObject* root = w.Create("Enemy");
  auto* anim = root->AddComponent<Animator>();
  anim->SetController(FighterAnimations::SharedController());
  auto* enemy = root->AddComponent<EnemyAI>();
  enemy->myHealthInfo.myAnim = anim;
  enemy->waitBetAction = {1.5f, 1.5f};  // longer than a strike, so strikes stand apart
  GameManager::startGame = true;
  // Counts the starts of strikes, not the steps spent in one: a step adds to the count only if it
  // shows a strike and the step before did not. Two strikes with no gap would count as one, hence
  // the long wait set above.
  auto strikesOver = [&](float seconds) {
    int strikes = 0;
    bool striking = false;
    for (float t = 0.0f; t < seconds; t += Time::fixedDeltaTime) {
      w.Step();
      bool now = false;
      // The next state is checked as well as the current one, so a strike counts from the moment
      // the animator begins blending into it.
      for (MoveName m : {MoveName::KickLeft, MoveName::KickRight, MoveName::PunchRight, MoveName::PunchLeft})
        now = now || anim->GetCurrentAnimatorStateInfo().IsName(MoveNameText(m)) ||
              anim->GetNextAnimatorStateInfo().IsName(MoveNameText(m));
      if (now && !striking) ++strikes;
      striking = now;
    }
    return strikes;
  };
  // The range flag is set directly, as no player is created here to measure the distance to.
  CharacterExtension::canFight = false;
  EXPECT_EQ(strikesOver(3.0f), 0) << "out of range: no strike";
  CharacterExtension::canFight = true;
  // Two are required because a single strike on entering range would not show that they repeat.
  EXPECT_GE(strikesOver(6.0f), 2) << "in range: strike after strike";
}

// ---------------------------------------------------------------------------------------------
// Measuring the fight

struct GeometryCase {
  const char* name;
  float behind;  // how far the opponent stands behind the player along z
  const char* struckPart;
  bool turns;
  bool inRange;
};
// Range and turning are decided separately: the Chest row is in range without a turn, and the row
// at 5.0 turns while out of range. The limit itself is excluded, so 5.0 fails and 4.99 passes.
const GeometryCase kGeometry[] = {
    {"PassedAndSeenSpineTurnsBoth", 3.0f, "Spine", true, true},
    {"PassedButRayMeetsNoSpineNoTurn", 3.0f, "Chest", false, true},
    {"ExactlyFiveApartIsOutOfRange", 5.0f, "Spine", true, false},
    {"JustInsideFiveIsInRange", 4.99f, "Spine", true, true},
};

class FightGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(FightGeometry, RangeAndTurnAroundFromTheRay) {
  const GeometryCase& c = GetParam();
  test::FightWorld w;
  auto fighter = [&](const char* name, float z) {
    GameObject* root = w.Create(name);
    // Kept inactive until both fighters are fully built, so neither comes alive with its ray point
    // still unset.
    root->SetActive(false);
    root->transform().SetPosition({0, 0, z});
    GameObject* ray = w.Create("PointForRay", &root->transform());
    ray->transform().SetLocalPosition({0, 1.0f, 0});
    return root;
  };
  GameObject* p = fighter("Player", 0.0f);
  auto* player = p->AddComponent<PlayerController>();
  player->pointForRay = &p->transform().Find("PointForRay")->transform();
  player->areOpposite = true;
  GameObject* e = fighter("Enemy", -c.behind);
  auto* enemy = e->AddComponent<EnemyAI>();
  enemy->pointForRay = &e->transform().Find("PointForRay")->transform();
  GameObject* part = w.Create(c.struckPart, &e->transform());
  // At the same height as the ray points, so a level ray from the player runs straight into this
  // box.
  part->transform().SetLocalPosition({0, 1.0f, 0});
  part->AddComponent<BoxCollider>()->size = {0.3f, 0.4f, 0.2f};
  // Kinematic, so gravity does not pull the part out of the ray's path.
  part->AddComponent<Rigidbody>()->isKinematic = true;
  p->SetActive(true);
  e->SetActive(true);
  // The measuring call takes no opponent as an argument, so the opponent is entered in the level
  // data first.
  w.gm->currentLevelData.currentPlayers.enemyDataRagdoll.enemyAI = enemy;

  player->CheckOpponentDistanceAndDirection();
  EXPECT_NEAR(CharacterExtension::distanceBWPlayers, c.behind, 1e-4f);
  EXPECT_EQ(CharacterExtension::canFight, c.inRange);
  // Both ray points are 1.0 above their roots and the opponent stands at negative z, so the
  // direction is purely -z.
  EXPECT_NEAR(player->rayDir.z, -1.0f, 1e-5f);
  EXPECT_EQ(player->areOpposite, !c.turns);
  // A turning fighter hangs under a temporary pivot named localPP, so its parent tells whether a
  // turn was ordered. Both fighters must turn, or neither.
  for (GameObject* g : {p, e}) {
    Transform* pivot = g->transform().parent();
    EXPECT_EQ(pivot && pivot->gameObject().name == "localPP", c.turns) << g->name;
  }
  // Once turned, standing on the same side orders nothing more.
  if (c.turns) {
    // Long enough for the turn to end and the pivot to let go; a second order would give the
    // player a parent again.
    w.StepSeconds(0.7f);
    player->CheckOpponentDistanceAndDirection();
    EXPECT_EQ(p->transform().parent(), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FightGeometry, ::testing::ValuesIn(kGeometry),
                         [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------------------------
// Starting health

struct StartCase {
  const char* name;
  int level;
  float storedBonus;
  float expected;  // from an authored health of 100
};
// With the same bonus of 40, level 0 ends below the authored 100, while level 1 gives 100 + 40 =
// 140.
const StartCase kEnemyStarts[] = {
    {"FirstLevelIsWeakerWhateverTheBonus", 0, 40.0f, 40.0f},
    {"LaterLevelsAddTheBonus", 1, 40.0f, 140.0f},
};

class EnemyStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(EnemyStart, HealthFromTheLevelAndTheStoredBonus) {
  const StartCase& c = GetParam();
  test::FightWorld w;
  w.store.SetInt(SharedPref::Level, c.level);
  w.store.SetFloat(SharedPref::OpponentHealth, c.storedBonus);
  GameObject* root = w.Create("Enemy");
  // The authored health and the name text must be in place before the component starts, so the
  // object is activated only after they are set.
  root->SetActive(false);
  auto* enemy = root->AddComponent<EnemyAI>();
  enemy->myHealthInfo.myHealth = 100.0f;
  enemy->myHealthInfo.myNameTxt = root->AddComponent<Text>();
  root->SetActive(true);
  w.Step();
  EXPECT_FLOAT_EQ(enemy->startingHealth, c.expected);
  EXPECT_FLOAT_EQ(enemy->myHealthInfo.myHealth, c.expected);
  // Any name from the list will do, provided it is shown in capitals.
  bool known = false;
  for (std::string_view n : kEnemyNames) {
    std::string upper(n);
    // std::toupper is undefined for negative values, which a plain char may hold, hence the cast
    // to unsigned char first.
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    known = known || enemy->myHealthInfo.myNameTxt->text == upper;
  }
  EXPECT_TRUE(known) << enemy->myHealthInfo.myNameTxt->text;
}

INSTANTIATE_TEST_SUITE_P(Cases, EnemyStart, ::testing::ValuesIn(kEnemyStarts),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(PlayerStart, StoredBonusAndNameAndARefreshThatNeverStacks) {
  test::FightWorld w;
  w.store.SetFloat(SharedPref::PlayerHealth, 20.0f);
  w.store.SetString(SharedPref::PlayerName, "Rocky");
  GameObject* root = w.Create("Player");
  root->SetActive(false);
  auto* player = root->AddComponent<PlayerController>();
  player->isPlayer = true;
  player->myHealthInfo.myHealth = 100.0f;
  player->myHealthInfo.myNameTxt = root->AddComponent<Text>();
  root->SetActive(true);
  w.Step();
  EXPECT_FLOAT_EQ(player->startingHealth, 120.0f);
  EXPECT_EQ(player->myHealthInfo.myNameTxt->text, "ROCKY");
  // The test never hands over a stick, so the player must have found it on its own.
  EXPECT_EQ(player->joystick(), w.stick);

  // After an upgrade the refresh takes the new bonus once, however often it runs.
  w.store.SetFloat(SharedPref::PlayerHealth, 30.0f);
  w.store.SetFloat(SharedPref::PlayerPower, 2.0f);
  w.store.SetFloat(SharedPref::OpponentPower, 3.0f);
  // Called twice to expose stacking: the result must be the authored 100 + 30 = 130, not 150 from
  // adding to the earlier 120, nor 160 from adding the new bonus twice.
  player->CheckHealth();
  player->CheckHealth();
  EXPECT_FLOAT_EQ(player->startingHealth, 130.0f);
  EXPECT_FLOAT_EQ(player->myHealthInfo.myHealth, 130.0f);
  // The same refresh also copies both stored powers, the opponent's included, into the shared
  // values.
  EXPECT_FLOAT_EQ(CharacterExtension::playerPower, 2.0f);
  EXPECT_FLOAT_EQ(CharacterExtension::opponenetPower, 3.0f);
}

}  // namespace
}  // namespace rb

// Blade contacts: one hit per reaction, the slow motion and its end, the cut on a pass and the
// pieces it takes off, the knock-out (joints, paint, marker, camera target) and the win and lose
// screens it opens.
#include <map>
#include <set>

#include "game/audio/AudioController.h"
#include "tests/game/ninja/NinjaWorld.h"

namespace rb::test {
namespace {

// Tests start on arena 2, which NinjaWorld gives three opponents, with the fight already running.
// They land hits by calling the blade through Collide (its collision entry) and Pass (its trigger
// entry) instead of swinging it, so a contact's effects can be read straight after the call. Steps
// are run only where an effect needs frames or game time to show.
class BladeHitTest : public NinjaWorld {
 protected:
  void SetUp() override {
    BuildLevel(2);
    GameManager::startGame = true;
    player = Player();
    blade = Blade(*player);
    // The tests use blade without checking it; a fatal failure in SetUp makes GoogleTest skip the
    // test body.
    ASSERT_NE(blade, nullptr);
  }
  NinjaHandController* player = nullptr;
  HitObjectNinja* blade = nullptr;
};

TEST_F(BladeHitTest, TwoBladesInOneStepHitOnceAndTheSlowMotionEndsWithTheReaction) {
  NinjaAI* enemy = Opponent(0);
  const float before = enemy->myHealthInfo.myHealth;
  // A second striking part of the player's side, as a second blade would be.
  HitObjectNinja* second = Create("SecondBlade")->AddComponent<HitObjectNinja>();
  second->myInfo = blade->myInfo;
  Collide(*blade, *Part(*enemy, "Chest"));
  Collide(*second, *Part(*enemy, "Head"));
  EXPECT_FLOAT_EQ(enemy->myHealthInfo.myHealth, before - values.bladeDamage);
  EXPECT_TRUE(enemy->isReacting);
  // Time slows toward a tenth at 2 per real second, and after 0.35 s of game time comes back at 3.
  EXPECT_FLOAT_EQ(TimeScaleHandler::targetTimeScale, 0.1f);
  EXPECT_FLOAT_EQ(TimeScaleHandler::speed, 2.0f);

  const double start = Time::time;
  ASSERT_TRUE(StepUntil([&] { return !enemy->isReacting; }, 60 * 10));
  EXPECT_NEAR(Time::time - start, 0.35, 0.02) << "0.35 s of game time";
  EXPECT_FLOAT_EQ(TimeScaleHandler::targetTimeScale, 1.0f);
  EXPECT_FLOAT_EQ(TimeScaleHandler::speed, 3.0f);
  StepSeconds(1.0f);
  EXPECT_FLOAT_EQ(Time::timeScale, 1.0f);

  // Reacting no more: the next blade counts again.
  Collide(*blade, *Part(*enemy, "Chest"));
  EXPECT_FLOAT_EQ(enemy->myHealthInfo.myHealth, before - 2 * values.bladeDamage);
}

// A counted hit is seen and heard: one of the nineteen hit sounds, the sparks, and the health bar
// filled against the fighter's full health; the splash shows or hides at random.
TEST_F(BladeHitTest, EveryHitPlaysAHitSoundAndSparksAndFillsTheBarAgainstFullHealth) {
  gm->NinjaEnvironments[0].ninjaOpps[0].strength.health = 1.37f;
  BuildLevel(0);
  GameManager::startGame = true;
  AudioController* audio = Create("AudioController")->AddComponent<AudioController>();
  Step();
  NinjaAI* enemy = Opponent(0);
  ASSERT_GT(std::fabs(enemy->startingHealth - 100.0f), 10.0f) << "full health is not a round 100 here";
  auto hitSounds = [&] {
    std::vector<std::string> out;
    for (Transform* t : audio->transform().children())
      if (t->gameObject().activeSelf() && t->gameObject().name.rfind("Sfx Hit", 0) == 0)
        out.push_back(t->gameObject().name);
    return out;
  };
  for (int hit = 0; hit < 3; ++hit) {
    SCOPED_TRACE("hit " + std::to_string(hit + 1));
    const std::size_t sounds = hitSounds().size();
    const std::uint32_t sparks = enemy->particle->plays;
    Collide(*Blade(*Player()), *Part(*enemy, "Chest"));
    const std::vector<std::string> now = hitSounds();
    ASSERT_EQ(now.size(), sounds + 1) << "one hit sound";
    const int n = std::stoi(now.back().substr(7));
    EXPECT_TRUE(n >= 1 && n <= 19) << now.back();
    EXPECT_EQ(enemy->particle->plays, sparks + 1) << "the sparks";
    EXPECT_NEAR(enemy->myHealthInfo.myHealthShower->fillAmount(), enemy->myHealthInfo.myHealth / enemy->startingHealth,
                1e-5f);
    ASSERT_TRUE(StepUntil([&] { return !enemy->isReacting; }, 60 * 10));
  }
  int shown = 0;
  for (int i = 0; i < 20; ++i) {
    enemy->PlayeHitSound();
    shown += enemy->hitSplash->activeSelf();
  }
  EXPECT_GT(shown, 0);
  EXPECT_LT(shown, 20);
}

TEST_F(BladeHitTest, ContactsThatAreNoHitChangeNothing) {
  NinjaAI* enemy = Opponent(0);
  HitObjectNinja* enemyBlade = Blade(*enemy);
  // The touches capture by reference and run only when called, after the loop has set startGame.
  // Only the last row turns running off, and its contact is the one that counts in the first test.
  struct Case {
    const char* what;
    std::function<void()> touch;
    bool running = true;
  };
  const Case cases[] = {
      {"blade against blade", [&] { Collide(*blade, *enemyBlade); }},
      {"own side", [&] { Collide(*blade, *Part(*player, "Chest")); }},
      {"a struck part does not strike", [&] { Collide(*Part(*player, "Chest"), *Part(*enemy, "Chest")); }},
      {"the fight is not running", [&] { Collide(*blade, *Part(*enemy, "Chest")); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameManager::startGame = c.running;
    // The values are read anew for each case, so a case that does change something does not make
    // the later ones fail as well.
    const float enemyHealth = enemy->myHealthInfo.myHealth, playerHealth = player->myHealthInfo.myHealth;
    const std::size_t joints = enemy->joints.size();
    c.touch();
    EXPECT_FLOAT_EQ(enemy->myHealthInfo.myHealth, enemyHealth);
    EXPECT_FLOAT_EQ(player->myHealthInfo.myHealth, playerHealth);
    EXPECT_FALSE(enemy->isReacting || player->isReacting);
    EXPECT_EQ(enemy->joints.size(), joints);
  }
}

TEST_F(BladeHitTest, APassThroughAnInvulnerableOpponentCutsALimbButKeepsItsHealth) {
  NinjaAI* enemy = Opponent(0);
  enemy->myHealthInfo.canDie = false;
  const float health = enemy->myHealthInfo.myHealth;
  const std::size_t joints = enemy->joints.size();
  const int hinges = HingesLeft(*enemy);
  ASSERT_GT(joints, 0u);
  Pass(*blade, *Part(*enemy, "Chest"));
  EXPECT_LT(enemy->joints.size(), joints);
  EXPECT_FLOAT_EQ(enemy->myHealthInfo.myHealth, health);
  const std::size_t left = enemy->joints.size();
  Step();
  EXPECT_EQ(HingesLeft(*enemy), hinges - 1) << "the cut limb's hinge is gone, so it falls";
  // A collision (no pass) never cuts.
  Collide(*blade, *Part(*enemy, "Chest"));
  EXPECT_EQ(enemy->joints.size(), left);
}

// The cut takes a limb at random, never the sword arm or the head; what comes off (the limb and
// whatever hangs from it) is debris: a blade touching it or passing through it neither hurts the
// fighter nor cuts again, and no later cut picks a joint inside it.
TEST_F(BladeHitTest, CutsTakeLimbsAtRandomAndWhatComesOffTakesNoHits) {
  // Each limb a cut may take, and the pieces that come off with it.
  const std::map<std::string, std::set<std::string>> pieces = {{"LeftUpperLeg", {"LeftUpperLeg", "LeftLowerLeg"}},
                                                               {"RightUpperLeg", {"RightUpperLeg", "RightLowerLeg"}},
                                                               {"LeftLowerLeg", {"LeftLowerLeg"}},
                                                               {"RightLowerLeg", {"RightLowerLeg"}},
                                                               {"LeftUpperArm", {"LeftUpperArm", "LeftLowerArm"}},
                                                               {"LeftLowerArm", {"LeftLowerArm"}}};
  auto names = [](const NinjaAI& e) {
    std::set<std::string> out;
    for (const Ref<Joint>& j : e.joints)
      if (j) out.insert(j->gameObject().name);
    return out;
  };
  std::set<std::string> cut;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    BuildLevel(0);
    GameManager::startGame = true;
    NinjaAI* enemy = Opponent(0);
    HitObjectNinja* edge = Blade(*Player());
    std::set<std::string> before = names(*enemy);
    std::set<std::string> cuttable;
    for (const auto& [limb, off] : pieces) cuttable.insert(limb);
    ASSERT_EQ(before, cuttable) << "only the free arm and the legs can be cut";

    Pass(*edge, *Part(*enemy, "Chest"));
    ASSERT_TRUE(enemy->isReacting);
    Pass(*edge, *Part(*enemy, "Head"));  // a pass through a reacting opponent cuts nothing
    Step();
    std::string limb;
    for (const std::string& name : before)
      if (!enemy->transform().FindDeep(name)->gameObject().GetComponent<HingeJoint>()) limb = name;
    ASSERT_EQ(pieces.count(limb), 1u) << "one limb came off";
    cut.insert(limb);
    std::set<std::string> gone;
    for (const std::string& name : before)
      if (!names(*enemy).count(name)) gone.insert(name);
    EXPECT_EQ(gone, pieces.at(limb)) << "no later cut picks a joint inside the piece cut off";
    ASSERT_TRUE(StepUntil([&] { return !enemy->isReacting; }, 60 * 10));

    const float health = enemy->myHealthInfo.myHealth;
    const std::size_t joints = enemy->joints.size();
    for (const std::string& name : pieces.at(limb)) {
      SCOPED_TRACE(name);
      GameObject& piece = enemy->transform().FindDeep(name)->gameObject();
      Collision c;
      c.collider = piece.GetComponent<Collider>();
      c.gameObject = &piece;
      edge->OnCollisionEnter(c);
      edge->OnTriggerEnter(*piece.GetComponent<Collider>());
      EXPECT_FLOAT_EQ(enemy->myHealthInfo.myHealth, health) << "damage from striking debris";
      EXPECT_EQ(enemy->joints.size(), joints) << "a cut from striking debris";
      EXPECT_FALSE(enemy->isReacting);
    }
    // What is still on the body takes its hits as before.
    Collide(*edge, *Part(*enemy, "Chest"));
    EXPECT_FLOAT_EQ(enemy->myHealthInfo.myHealth, health - values.bladeDamage);
  }
  EXPECT_GE(cut.size(), 3u) << "the cut always takes the same limb";
}

TEST_F(BladeHitTest, AKnockOutDissolvesTheBodyAndAPassThroughItDoesNothing) {
  NinjaAI* enemy = Opponent(0);
  // One blade hit takes more than this, so the single contact below is a knock-out.
  enemy->myHealthInfo.myHealth = 1.0f;
  // Taken before the hit, because the knock-out unhooks this transform from the fighter.
  Transform* cam = enemy->targetCam.get();
  auto* marker = enemy->gameObject().GetComponentInChildren<ScreenMarker>();
  ASSERT_NE(marker, nullptr);
  ASSERT_TRUE(marker->enabled());
  Collide(*blade, *Part(*enemy, "Chest"));
  EXPECT_TRUE(enemy->myHealthInfo.isDead);
  EXPECT_TRUE(enemy->joints.empty());
  EXPECT_FALSE(marker->enabled());
  EXPECT_EQ(cam->parent(), nullptr) << "the camera target stays where the opponent fell";
  for (const Ref<MeshRenderer>& r : enemy->meshRenderers) EXPECT_EQ(r->material, gm->general.deadCharacterMat);
  EXPECT_EQ(GameManager::ninjaEnemyCount, 2);
  Step();
  EXPECT_EQ(HingesLeft(*enemy), 0);
  EXPECT_TRUE(enemy->gameObject().GetComponentsInChildren<ConfigurableJoint>().empty()) << "the trunk lets go too";

  // Waiting out the reaction matters: otherwise the pass below could be refused because the body
  // is still reacting, and would prove nothing about it being dead.
  ASSERT_TRUE(StepUntil([&] { return !enemy->isReacting; }, 60 * 10));
  const float health = enemy->myHealthInfo.myHealth;
  Pass(*blade, *Part(*enemy, "Head"));
  EXPECT_FLOAT_EQ(enemy->myHealthInfo.myHealth, health);
  EXPECT_FALSE(enemy->isReacting);
  // A body counted out twice would bring this down to 1.
  EXPECT_EQ(GameManager::ninjaEnemyCount, 2);
  // Its blade lies in the arena and hurts nobody.
  const float playerHealth = player->myHealthInfo.myHealth;
  Collide(*Blade(*enemy), *Part(*player, "Chest"));
  EXPECT_FLOAT_EQ(player->myHealthInfo.myHealth, playerHealth);
}

TEST_F(BladeHitTest, ThreeOpponentsOpenTheWinScreenAtTheThirdKnockOutAndNotBefore) {
  ASSERT_EQ(GameManager::ninjaEnemyCount, 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("knock-out " + std::to_string(i + 1));
    EXPECT_FALSE(WinShown());
    NinjaAI* enemy = Opponent(static_cast<std::size_t>(i));
    enemy->myHealthInfo.myHealth = 1.0f;
    // Against an opponent that can die a pass takes health too, unlike the pass through the
    // invulnerable one. No frame runs between the knock-outs, so one fighter's reaction must not
    // shield the next.
    Pass(*blade, *Part(*enemy, "Chest"));
    EXPECT_TRUE(enemy->myHealthInfo.isDead);
    EXPECT_EQ(GameManager::ninjaEnemyCount, 2 - i);
  }
  EXPECT_TRUE(WinShown());
  EXPECT_FALSE(GameManager::startGame) << "the fight is over";
  // The default of -1 makes a key that was never written fail the check.
  EXPECT_EQ(store.GetInt(SharedPref::Level, -1), 1);
  EXPECT_EQ(UiBaseClass::coins, NinjaExtension::kCleanWinCoins) << "the puppet was never touched";
  EXPECT_FALSE(LoseShown());
}

// A knocked-out opponent's label and bar last through its slow motion, then go, so they do not
// stack over the ones still standing; those and the player's stay.
TEST_F(BladeHitTest, AKnockedOutFightersLabelAndBarGoWhenItsSlowMotionEnds) {
  auto shown = [](const NinjaExtension& f) {
    return f.myHealthInfo.myNameTxt->gameObject().activeInHierarchy() &&
           f.myHealthInfo.myHealthShower->gameObject().activeInHierarchy();
  };
  NinjaAI* enemy = Opponent(0);
  ASSERT_TRUE(enemy->myHealthInfo.myNameTxt && enemy->myHealthInfo.myHealthShower);
  enemy->myHealthInfo.myHealth = 1.0f;
  Collide(*blade, *Part(*enemy, "Chest"));
  ASSERT_TRUE(enemy->myHealthInfo.isDead);
  Step();
  EXPECT_TRUE(shown(*enemy)) << "still there through the slow motion";
  ASSERT_TRUE(StepUntil([&] { return !enemy->isReacting; }, 60 * 10));
  EXPECT_FALSE(enemy->myHealthInfo.myNameTxt->gameObject().activeInHierarchy());
  EXPECT_FALSE(enemy->myHealthInfo.myHealthShower->gameObject().activeInHierarchy());
  EXPECT_TRUE(shown(*Opponent(1)));
  EXPECT_TRUE(shown(*player));
}

TEST_F(BladeHitTest, TheWinRewardIsFiftyForAWinWithFourFifthsOfTheHealthLeftElseThirty) {
  struct Case {
    float health;
    int coins;
  };
  for (const Case& c : {Case{100, 50}, Case{80, 50}, Case{79, 30}, Case{10, 30}}) {
    // The table gives health in percent of startingHealth. The limit is inclusive: 80 still earns
    // 50 coins, 79 earns 30.
    player->myHealthInfo.myHealth = c.health * player->startingHealth / 100.0f;
    EXPECT_EQ(NinjaExtension::WinReward(player), c.coins) << c.health;
  }
  EXPECT_EQ(NinjaExtension::WinReward(nullptr), NinjaExtension::kWinCoins);
}

TEST_F(BladeHitTest, ThePlayerOutOpensTheLoseScreenAtOnceWithOpponentsStanding) {
  NinjaAI* enemy = Opponent(1);
  player->myHealthInfo.myHealth = 5.0f;
  Collide(*Blade(*enemy), *Part(*player, "Chest"));
  EXPECT_TRUE(player->myHealthInfo.isDead);
  EXPECT_TRUE(LoseShown()) << "no delay";
  EXPECT_FALSE(WinShown());
  EXPECT_FALSE(GameManager::startGame);
  // Losing does not count the opponents down; all three still stand.
  EXPECT_EQ(GameManager::ninjaEnemyCount, 3);
  ASSERT_FALSE(analytics.events.empty());
  EXPECT_EQ(analytics.events.back().name, "level_lose");
}

// The player's upgrades bought (health, damage) count in this fight; the stored progression of
// the opponents' side does not: a ninja opponent fights as its arena authored it.
TEST_F(BladeHitTest, ThePlayersUpgradesLoadAtTheStartAndTheOpponentsKeepTheirArenasValues) {
  BuildLevel(0);
  const float authored = Opponent(0)->startingHealth;
  store.SetFloat(SharedPref::PlayerHealth, 40.0f);
  store.SetFloat(SharedPref::OpponentHealth, 20.0f);
  store.SetFloat(SharedPref::PlayerPower, 3.0f);
  store.SetFloat(SharedPref::OpponentPower, 5.0f);
  BuildLevel(0);
  GameManager::startGame = true;
  NinjaHandController* p = Player();
  NinjaAI* enemy = Opponent(0);
  EXPECT_FLOAT_EQ(p->startingHealth, values.playerHealth + 40.0f);
  EXPECT_FLOAT_EQ(p->myHealthInfo.myHealth, p->startingHealth);
  EXPECT_FLOAT_EQ(enemy->startingHealth, authored) << "nothing added to the opponent's health";
  EXPECT_FLOAT_EQ(enemy->myHealthInfo.myHealth, authored);
  Collide(*Blade(*p), *Part(*enemy, "Chest"));
  EXPECT_FLOAT_EQ(enemy->myHealthInfo.myHealth, authored - values.bladeDamage - 3.0f);
  const float playerHealth = p->myHealthInfo.myHealth;
  Collide(*Blade(*enemy), *Part(*p, "Chest"));
  EXPECT_FLOAT_EQ(p->myHealthInfo.myHealth, playerHealth - values.opponentBladeDamage);
}

}  // namespace
}  // namespace rb::test

// A fighter taking hits: the knock-out threshold, what a knock-out does with the fight running
// or over, which screen it opens, and the bookkeeping of the turn-around.
#include <string>
#include <vector>

#include "game/ragdoll/KnockOutMoment.h"
#include "platform/Analytics.h"
#include "platform/Camera.h"
#include "support/AllocationCounter.h"
#include "support/RecordingAnalytics.h"
#include "tests/game/ragdoll/FightWorld.h"

namespace rb {
namespace {

using test::RecordingAnalytics;

// A fighter built by hand: two jointed parts (trigger colliders, so that the knock-out has to
// make them solid), a camera target, a health bar and, last, an overhead object.
class KnockOutWorld : public test::FightWorld {
 public:
  KnockOutWorld() { Analytics::Install(&events); }
  // Runs while events still exists, since members are destroyed after the destructor body. Without
  // it analytics would be left pointing at a dead recorder while the base class takes the world
  // down.
  ~KnockOutWorld() { Analytics::Install(nullptr); }

  CharacterExtension* Fighter(bool isPlayer, float health) {
    GameObject* root = Create(isPlayer ? "Player" : "Enemy");
    root->transform().SetPosition({isPlayer ? -3.0f : 3.0f, 0, 0});
    auto* f = root->AddComponent<CharacterExtension>();
    f->isPlayer = isPlayer;
    f->myHealthInfo.myHealth = f->startingHealth = health;
    for (int i = 0; i < 2; ++i) {
      GameObject* part = Create("Part" + std::to_string(i), &root->transform());
      part->transform().SetLocalPosition({0, 1.0f + i * 0.5f, 0});
      part->AddComponent<BoxCollider>()->isTrigger = true;
      part->AddComponent<Rigidbody>()->useGravity = false;
      f->joints.emplace_back(part->AddComponent<ConfigurableJoint>());
      auto* mesh = part->AddComponent<MeshRenderer>();
      mesh->material = std::make_shared<Material>();
      f->meshRenderers.emplace_back(mesh);
    }
    f->targetCam = &Create("TargetCam", &root->transform())->transform();
    GameObject* overhead = Create("Overhead", &root->transform());
    f->myHealthInfo.myHealthShower = Create("HealthBar", &overhead->transform())->AddComponent<Image>();
    f->myHealthInfo.myNameTxt = Create("NameLabel", &overhead->transform())->AddComponent<Text>();
    return f;
  }
  static ObjectInformation Hit(float damage, bool byPlayerSide) { return {nullptr, byPlayerSide, true, damage}; }
  static bool TagsShown(const CharacterExtension* f) {
    return f->myHealthInfo.myNameTxt->gameObject().activeInHierarchy() &&
           f->myHealthInfo.myHealthShower->gameObject().activeInHierarchy();
  }
  static int JointCount(const CharacterExtension* f) {
    return static_cast<int>(f->gameObject().GetComponentsInChildren<Joint>(true).size());
  }

  RecordingAnalytics events;
};

struct Threshold {
  const char* name;
  float health;
  float damage;
  bool knockedOut;
};
// The middle case leaves 0.01 health and the fighter stays up, so the limit is zero itself with no
// tolerance around it.
const Threshold kThresholds[] = {
    {"LeavesExactlyZero", 10.0f, 10.0f, true},
    {"LeavesAHundredth", 10.01f, 10.0f, false},
    {"GoesBelowZero", 10.0f, 12.5f, true},
};

class KnockOutThreshold : public ::testing::TestWithParam<Threshold> {};

TEST_P(KnockOutThreshold, HealthAtOrBelowZeroKnocksOut) {
  const Threshold& c = GetParam();
  KnockOutWorld w;
  // The starting health of 50 stays the divisor of the bar while myHealth is lowered to the case's
  // value.
  CharacterExtension* enemy = w.Fighter(false, 50.0f);
  enemy->myHealthInfo.myHealth = c.health;
  GameManager::startGame = true;
  enemy->SetMyHealth(KnockOutWorld::Hit(c.damage, true));
  EXPECT_FLOAT_EQ(enemy->myHealthInfo.myHealth, c.health - c.damage);
  // The bar stops at zero but the health does not: 10 - 12.5 leaves -2.5 health and a fill of 0,
  // while 10.01 - 10 leaves a fill of about 0.0002.
  EXPECT_FLOAT_EQ(enemy->myHealthInfo.myHealthShower->fillAmount(), std::max(0.0f, (c.health - c.damage) / 50.0f));
  EXPECT_EQ(enemy->myHealthInfo.isDead, c.knockedOut);
  EXPECT_EQ(GameManager::startGame, !c.knockedOut);
  w.Step();
  EXPECT_EQ(KnockOutWorld::JointCount(enemy), c.knockedOut ? 0 : 2);
}

// The case name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, KnockOutThreshold, ::testing::ValuesIn(kThresholds),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(KnockOut, OpponentOutDissolvesTheBodyAndShowsTheWinScreenTwoSecondsLater) {
  KnockOutWorld w;
  CharacterExtension* enemy = w.Fighter(false, 5.0f);
  GameManager::startGame = true;
  CharacterExtension::canFight = true;
  enemy->SetMyHealth(KnockOutWorld::Hit(6.0f, true));

  EXPECT_TRUE(enemy->myHealthInfo.isDead);
  EXPECT_FALSE(GameManager::startGame);
  EXPECT_FALSE(CharacterExtension::canFight);
  EXPECT_FLOAT_EQ(Time::timeScale, CharacterExtension::kKnockOutTimeScale);
  // The slow motion is set at once as the current scale, while the target stays 1, which lets time
  // ease back to normal.
  EXPECT_FLOAT_EQ(TimeScaleHandler::targetTimeScale, 1.0f);
  EXPECT_EQ(UiBaseClass::coins, CharacterExtension::kWinCoins);
  // The camera target is taken out of the fighter's hierarchy, so it no longer goes with the root
  // by itself; the end of this test checks that the fighter still removes it.
  EXPECT_EQ(enemy->targetCam->parent(), nullptr);
  EXPECT_TRUE(w.ui->IsInvoking("ShowWinScreen"));
  EXPECT_TRUE(enemy->joints.empty());
  for (const Ref<MeshRenderer>& r : enemy->meshRenderers) EXPECT_EQ(r->material, w.gm->general.deadCharacterMat);
  for (Collider* c : enemy->gameObject().GetComponentsInChildren<Collider>()) EXPECT_FALSE(c->isTrigger);
  w.Step();
  EXPECT_EQ(KnockOutWorld::JointCount(enemy), 0);

  // A second hit on a fighter that is out changes nothing.
  enemy->SetMyHealth(KnockOutWorld::Hit(6.0f, true));
  // 5 - 6 leaves -1; a second hit that counted would have made it -7.
  EXPECT_FLOAT_EQ(enemy->myHealthInfo.myHealth, -1.0f);

  // The win screen comes 2 s of game time after the knock-out, however slow time runs then.
  const double out = Time::time;
  // The wait is measured in game time, which the slow motion stretches, so a fixed number of steps
  // would not do. The clock reading was taken one step after the hit, and the 0.1 s on either side
  // of the 2 s covers that.
  w.StepUntil([&] { return Time::time - out >= 1.9; });
  EXPECT_FALSE(w.events.Has("level_win"));
  w.StepUntil([&] { return Time::time - out >= 2.1; });
  EXPECT_TRUE(w.events.Has("level_win"));

  // The fighter takes its loose camera target along when it goes.
  Ref<Transform> cam = enemy->targetCam;
  Destroy(&enemy->gameObject());
  w.Step();
  EXPECT_FALSE(cam);
}

TEST(KnockOut, PlayerOutShowsTheLoseScreenAtOnce) {
  KnockOutWorld w;
  CharacterExtension* player = w.Fighter(true, 5.0f);
  GameManager::startGame = true;
  player->SetMyHealth(KnockOutWorld::Hit(6.0f, false));
  EXPECT_TRUE(player->myHealthInfo.isDead);
  // Checked without a step in between: the lose screen opens inside SetMyHealth, unlike the win
  // screen, which is a pending call.
  EXPECT_TRUE(w.events.Has("level_lose"));
  EXPECT_FALSE(w.ui->IsInvoking("ShowWinScreen"));
  EXPECT_EQ(UiBaseClass::coins, 0);
}

TEST(KnockOut, AfterTheFightHasEndedTheBodyStillFallsButNoScreenOpens) {
  KnockOutWorld w;
  CharacterExtension* enemy = w.Fighter(false, 5.0f);
  // This flag separates the two halves of a knock-out. With it false the body still loses its
  // joints and changes material, but coins, slow motion and screens are left out.
  GameManager::startGame = false;
  enemy->SetMyHealth(KnockOutWorld::Hit(6.0f, true));
  EXPECT_TRUE(enemy->myHealthInfo.isDead);
  EXPECT_FALSE(w.ui->IsInvoking("ShowWinScreen"));
  EXPECT_EQ(UiBaseClass::coins, 0);
  EXPECT_FLOAT_EQ(Time::timeScale, 1.0f);
  for (const Ref<MeshRenderer>& r : enemy->meshRenderers) EXPECT_EQ(r->material, w.gm->general.deadCharacterMat);
  w.Step();
  EXPECT_EQ(KnockOutWorld::JointCount(enemy), 0);
}

// The moment of a knock-out runs on the real clock, though game time crawls meanwhile: the
// banner stands for its time and the camera pushes in and comes back to how it was. A knock-out
// after the fight has ended has no moment.
TEST(KnockOut, ARunningFightsKnockOutGetsABannerAndACameraBeat) {
  KnockOutWorld w;
  auto* view = w.Create("FightCam")->AddComponent<VirtualCamera>();
  view->groupFraming = 0.6f;
  view->positionDamping = 0.4f;
  auto* moment = w.Create("KnockOutMoment")->AddComponent<KnockOutMoment>();
  moment->fightView = view;
  // The banner is not assigned by the test; it exists after this step and starts out hidden.
  w.Step();
  ASSERT_TRUE(moment->banner);
  EXPECT_FALSE(moment->banner->gameObject().activeInHierarchy());

  CharacterExtension* enemy = w.Fighter(false, 5.0f);
  GameManager::startGame = false;
  enemy->SetMyHealth(KnockOutWorld::Hit(6.0f, true));
  w.Step();
  EXPECT_FALSE(moment->bannerShown()) << "no moment once the fight is over";
  EXPECT_FLOAT_EQ(view->groupFraming, 0.6f);

  CharacterExtension* second = w.Fighter(false, 5.0f);
  GameManager::startGame = true;
  second->SetMyHealth(KnockOutWorld::Hit(6.0f, true));
  // No step has run since the hit, so the moment must start within the SetMyHealth call itself.
  ASSERT_TRUE(moment->bannerShown());
  EXPECT_TRUE(moment->banner->gameObject().activeInHierarchy());
  EXPECT_EQ(moment->banner->text, "K.O.");
  w.StepSeconds(KnockOutMoment::kBeatIn + 0.1f);
  EXPECT_GT(Time::timeScale, 0.0f);
  EXPECT_LT(Time::timeScale, 0.5f) << "game time still crawls";
  EXPECT_NEAR(view->groupFraming, KnockOutMoment::kPunchInFraming, 1e-3f) << "pushed in, on the real clock";
  // Damping is switched off during the beat, so it has to be restored along with the framing; the
  // last check expects 0.4 again.
  EXPECT_FLOAT_EQ(view->positionDamping, 0.0f);
  w.StepSeconds(KnockOutMoment::kBannerSeconds);
  EXPECT_FALSE(moment->bannerShown());
  EXPECT_FALSE(moment->banner->gameObject().activeInHierarchy());
  // Adds a whole beat to the time already passed, so the beat is over whatever the banner's length
  // is.
  w.StepSeconds(KnockOutMoment::kBeatIn + KnockOutMoment::kBeatHold + KnockOutMoment::kBeatOut);
  EXPECT_FALSE(moment->beatRunning());
  EXPECT_FLOAT_EQ(view->groupFraming, 0.6f);
  EXPECT_FLOAT_EQ(view->positionDamping, 0.4f);
}

// The loser's label and bar stand through the knock-out's beat, then leave the pile; the winner
// keeps its own. Without a beat (the fight already over) they go at once.
TEST(KnockOut, TheLosersLabelAndBarLeaveAfterTheBeatAndTheWinnersStay) {
  KnockOutWorld w;
  CharacterExtension* player = w.Fighter(true, 50.0f);
  CharacterExtension* enemy = w.Fighter(false, 5.0f);
  GameManager::startGame = true;
  enemy->SetMyHealth(KnockOutWorld::Hit(6.0f, true));
  w.StepSeconds(KnockOutMoment::kBeatSeconds - 0.2f);
  EXPECT_TRUE(KnockOutWorld::TagsShown(enemy)) << "still there through the beat";
  w.StepSeconds(0.4f);
  EXPECT_FALSE(enemy->myHealthInfo.myNameTxt->gameObject().activeInHierarchy());
  EXPECT_FALSE(enemy->myHealthInfo.myHealthShower->gameObject().activeInHierarchy());
  EXPECT_TRUE(KnockOutWorld::TagsShown(player)) << "the winner keeps its own";

  player->SetMyHealth(KnockOutWorld::Hit(60.0f, false));
  EXPECT_FALSE(KnockOutWorld::TagsShown(player)) << "no beat after the fight";
}

// Every fight ends in a knock-out inside a physics step: its moment, banner and beat included,
// takes no heap blocks, the first time of the run as every later one.
TEST(KnockOut, TheMomentTakesNoHeapBlocks) {
  // A bare scene with only the camera and the moment in it, so that no fighter, physics body or
  // interface adds to the count.
  test::SceneFixture w;
  auto* view = w.Create("FightCam")->AddComponent<VirtualCamera>();
  view->groupFraming = 0.6f;
  auto* moment = w.Create("KnockOutMoment")->AddComponent<KnockOutMoment>();
  moment->fightView = view;
  w.Step();
  test::AllocationCounter::Start();
  for (int fight = 0; fight < 2; ++fight) {
    KnockOutMoment::Play();
    w.Step(30);
    // This start finds the camera already moved by the first one. The framing to return to must
    // remain the original 0.6 and not the value met midway, which the check after the loop would
    // reveal.
    KnockOutMoment::Play();  // another knock-out while the moment runs starts it afresh
    w.StepSeconds(KnockOutMoment::kBeatIn + KnockOutMoment::kBeatHold + KnockOutMoment::kBeatOut + 0.1f);
  }
  // The counter is stopped before the checks, so that nothing they allocate is included.
  const long allocations = test::AllocationCounter::Stop();
  EXPECT_FALSE(moment->beatRunning());
  EXPECT_FLOAT_EQ(view->groupFraming, 0.6f) << "the beats did run and end";
  EXPECT_EQ(allocations, 0);
}

TEST(KnockOut, NoDamageWhileReactingOrInvulnerable) {
  KnockOutWorld w;
  CharacterExtension* enemy = w.Fighter(false, 20.0f);
  CharacterExtension* player = w.Fighter(true, 20.0f);
  GameManager::startGame = true;
  CharacterExtension::isReacting = true;
  // A hit of 30 on 20 health would knock the fighter out, so unchanged health shows that the whole
  // hit was dropped. isReacting is shared by both fighters and is cleared below, leaving canDie
  // alone to protect the player.
  enemy->SetMyHealth(KnockOutWorld::Hit(30.0f, true));
  EXPECT_FLOAT_EQ(enemy->myHealthInfo.myHealth, 20.0f);
  EXPECT_FLOAT_EQ(enemy->myHealthInfo.myHealthShower->fillAmount(), 1.0f);
  CharacterExtension::isReacting = false;
  player->myHealthInfo.canDie = false;
  player->SetMyHealth(KnockOutWorld::Hit(30.0f, false));
  EXPECT_FLOAT_EQ(player->myHealthInfo.myHealth, 20.0f);
  EXPECT_FALSE(player->myHealthInfo.isDead);
  EXPECT_TRUE(GameManager::startGame);
}

TEST(KnockOut, EachSidesPowerStrengthensItsOwnHits) {
  KnockOutWorld w;
  CharacterExtension* enemy = w.Fighter(false, 50.0f);
  CharacterExtension* player = w.Fighter(true, 50.0f);
  CharacterExtension::playerPower = 2.0f;
  CharacterExtension::opponenetPower = 5.0f;
  // Power is added, not multiplied: the enemy loses 3 + 2 = 5 and keeps 45, the player loses 3 + 5
  // = 8 and keeps 42. Multiplying would leave 44 and 35.
  enemy->SetMyHealth(KnockOutWorld::Hit(3.0f, true));
  player->SetMyHealth(KnockOutWorld::Hit(3.0f, false));
  EXPECT_FLOAT_EQ(enemy->myHealthInfo.myHealth, 45.0f);
  EXPECT_FLOAT_EQ(player->myHealthInfo.myHealth, 42.0f);
}

// ---------------------------------------------------------------------------------------------
// Turn-around

TEST(TurnAround, FirstTurnKeepsTheReferencesAndEveryLaterOneSwapsThem) {
  KnockOutWorld w;
  test::LogCapture logs;
  CharacterExtension* f = w.Fighter(true, 10.0f);
  // Moved from x = -3 to the origin, so that the pivot can be checked against the children's local
  // heights.
  f->transform().SetPosition({0, 0, 0});
  // Children: the parts at y 1 and 1.5, the camera target at the origin; the overhead object
  // is last and stays out of the pivot point, however far away it is.
  f->transform().Find("Overhead")->SetLocalPosition({50, 50, 50});
  Transform* forward = &w.Create("Forward")->transform();
  Transform* backward = &w.Create("Backward")->transform();
  forward->SetRotation(Quaternion::Euler(0, 180, 0));
  backward->SetRotation(Quaternion::Euler(0, 180, 0));
  f->rotatingTransforms = {forward, backward};

  f->SetMyDirection(false);
  // During the turn the fighter hangs under a temporary parent placed in the scene. At the end it
  // must be a root again and the helper gone, as checked after the wait.
  EXPECT_EQ(f->transform().parent()->gameObject().name, "localPP");
  // The average of 1, 1.5 and 0 is about 0.83; counting the overhead object at 50 as well would
  // give 13.125.
  EXPECT_NEAR(f->rotatingHelperPoint().y, (1.0f + 1.5f + 0.0f) / 3.0f, 1e-4f);
  EXPECT_NEAR(f->rotatingHelperPoint().x, 0.0f, 1e-4f);
  w.StepSeconds(0.7f);
  // One line is logged per finished turn and the capture keeps counting, hence 1 here and 2 after
  // the second turn.
  EXPECT_EQ(logs.CountErrors("changingDirection"), 1);
  EXPECT_EQ(f->transform().parent(), nullptr);
  EXPECT_EQ(w.scene().Find("localPP"), nullptr);
  EXPECT_LT(Quaternion::Angle(f->transform().rotation(), Quaternion::Euler(0, 180, 0)), 0.5f);
  EXPECT_EQ(f->rotatingTransforms.forward.get(), forward);
  EXPECT_EQ(f->rotatingTransforms.backward.get(), backward);
  EXPECT_EQ(f->turnArounds(), 1);

  f->SetMyDirection(true);
  w.StepSeconds(0.7f);
  EXPECT_EQ(logs.CountErrors("changingDirection"), 2);
  EXPECT_TRUE(logs.HasError("Player"));
  EXPECT_LT(Quaternion::Angle(f->transform().rotation(), Quaternion::Identity()), 0.5f);
  // Only now do the two references trade places. A turn that swapped them the first time as well
  // would end with forward and backward back where they began.
  EXPECT_EQ(f->rotatingTransforms.forward.get(), backward);
  EXPECT_EQ(f->rotatingTransforms.backward.get(), forward);
}

}  // namespace
}  // namespace rb

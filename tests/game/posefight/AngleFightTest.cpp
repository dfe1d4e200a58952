// The pose-fight level from the play press to the result screens, the opponent's choices and
// the weapon selector.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "content/AssetPaths.h"
#include "engine/ui/UiDriver.h"
#include "game/posefight/AssociateCollider.h"
#include "game/posefight/HitterKavro.h"
#include "support/PoseFightFixture.h"

namespace rb {
namespace {

class AngleFightTest : public test::PoseFightFixture {
 protected:
  AngleFightTest() {
    // Three poses, told apart by where the hips stand.
    assets.opponentPoses.clear();
    for (float z : {0.0f, 0.1f, 0.2f}) {
      PoseDef p = assets.playerPose;
      p.points[0].z = z;
      assets.opponentPoses.push_back(p);
    }
    gm->angleFight = PoseFightLevel::Build(assets, PoseFighter::BuildRoster(roster, assets));
  }
  bool Shown(const Ref<GameObject>& g) const { return g && g->activeInHierarchy(); }
  template <class T>
  bool Shown(const Ref<T>& c) const {
    return c && c->gameObject().activeInHierarchy();
  }
  // Builds the level, presses play and waits for the weapon selector.
  AngleFight* ToWeaponChoice() {
    AngleFight* fight = StartLevel();
    EXPECT_TRUE(fight);
    Step(2);
    GameManager::startGame = true;
    EXPECT_TRUE(StepUntil([&] { return Shown(handler->angleFightWeaponSelector.targetPopup); }, 60 * 10));
    return fight;
  }
  // ...then takes the free weapon and waits for the confirm button.
  AngleFight* ToPosing() {
    AngleFight* fight = ToWeaponChoice();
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
  static std::string State(CharController* f) {
    return f && f->myAnim ? std::string(f->myAnim->GetCurrentAnimatorStateInfo().name) : std::string();
  }
  static float Weight(CharController* f, JointName jn) {
    return f->fBik->effector(CharController::SolverEffectorOf(jn)).positionWeight;
  }
  // Where a transform stands in its fighter's own axes.
  static Vector3 Local(CharController* f, const Transform* t) {
    return f->transform().InverseTransformPoint(t->position());
  }
  Vector2 OnScreen(Vector3 world) const {
    const Vector3 s = Camera::main()->WorldToScreenPoint(world);
    return {s.x, s.y};
  }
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
  ASSERT_TRUE(StepUntil([] { return AngleFight::gameOver; }, 60 * 8) || Shown(handler->losePopup.targetPanel));
  EXPECT_NEAR(Time::time - confirmed, AngleFight::kRunSeconds, 0.1) << "decided when the runs end";
  EXPECT_FALSE(Shown(handler->general.poseRender));
  EXPECT_TRUE(handler->sPOutlines.empty()) << "the circles went with the confirm";
  Step(2);
  EXPECT_FALSE(Shown(handler->losePopup.targetPanel));
  ASSERT_TRUE(StepUntil([&] { return Shown(handler->losePopup.targetPanel); }, 60 * 4));
  EXPECT_NEAR(Time::time - confirmed, AngleFight::kRunSeconds + AngleFight::kResultSeconds, 0.15);
  for (auto& r : fight->player->myRenderer) EXPECT_EQ(r->material, gm->general.deadCharacterMat);
  EXPECT_NE(fight->opponent->myRenderer.front()->material, gm->general.deadCharacterMat);
  EXPECT_EQ(State(fight->player.get()), AnimationStateName(fight->loseAnim));
  EXPECT_EQ(State(fight->opponent.get()).substr(0, 7), "Victory");
  EXPECT_FALSE(AngleFight::gameOver || AngleFight::weaponChoosed || GameManager::startGame);
  int losses = 0;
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
  for (HitterKavro* k : fight->opponent->gameObject().GetComponentsInChildren<HitterKavro>())
    if (k->gameObject().name == "Chest") chest = k->GetComponent<Collider>();
  ASSERT_TRUE(weapon && chest);
  ASSERT_TRUE(weapon->Decide(*chest));
  Step(2);
  const Vector3 p = fight->player->transform().position(), o = fight->opponent->transform().position();
  StepSeconds(1.0f);
  EXPECT_EQ(fight->player->transform().position(), p) << "the runs stop where they are";
  EXPECT_EQ(fight->opponent->transform().position(), o);
  EXPECT_EQ(State(fight->player.get()), AnimationStateName(fight->winAnim));
  EXPECT_EQ(State(fight->opponent.get()), AnimationStateName(fight->loseAnim));
  EXPECT_TRUE(StepUntil([&] { return Shown(handler->winPopup.targetPanel); }, 60 * 3));
  EXPECT_EQ(UiBaseClass::coins, AngleFight::kWinCoins);
  EXPECT_EQ(handler->winPopup.gemAmount->text, "50");
  for (auto& r : fight->opponent->myRenderer) EXPECT_EQ(r->material, gm->general.deadCharacterMat);
  EXPECT_EQ(store.GetInt(SharedPref::Level, 0), 1);
}

// The menu's camera, as shipped, shows both fighters clear of the screen's edges (the menu's
// buttons stand along the left) on each of their start spots.
TEST_F(AngleFightTest, TheMenuCameraFramesBothFightersOnEveryStartSpot) {
  assets = PoseFightAssets::Load(AssetPaths::Find() / "posefight.json");
  gm->angleFight = PoseFightLevel::Build(assets, PoseFighter::BuildRoster(roster, assets));
  AngleFight* fight = StartLevel();
  ASSERT_TRUE(fight && fight->player && fight->opponent);
  Step(3);
  CameraBrain* brain = Camera::main()->GetComponent<CameraBrain>();
  ASSERT_TRUE(brain && brain->activeVirtualCamera());
  EXPECT_EQ(brain->activeVirtualCamera()->gameObject().name, "CMBothPlayersFront");
  const PlayerAndOpponentPositions& p = fight->positions;
  struct Case {
    const char* spot;
    CharController* fighter;
    Transform* at;
  };
  const Case cases[] = {{"player", fight->player.get(), p.playerStartPosition.get()},
                        {"player up", fight->player.get(), p.playerStartPositionUp.get()},
                        {"player down", fight->player.get(), p.playerStartPositionDown.get()},
                        {"opponent", fight->opponent.get(), p.opponentStartPosition.get()},
                        {"opponent up", fight->opponent.get(), p.opponentStartPositionUp.get()},
                        {"opponent down", fight->opponent.get(), p.opponentStartPositionDown.get()}};
  for (const Case& c : cases) {
    c.fighter->transform().SetPositionAndRotation(c.at->position(), c.at->rotation());
    Step();
    const auto& j = c.fighter->jointsData;
    for (const Transform* part :
         {j.head.get(), j.leftFoot.get(), j.rightFoot.get(), j.leftWrist.get(), j.rightWrist.get()}) {
      const Vector3 v = Camera::main()->WorldToViewportPoint(part->position());
      EXPECT_GT(v.z, 0.0f) << c.spot << " " << part->gameObject().name;
      EXPECT_TRUE(v.x > 0.12f && v.x < 0.88f && v.y > 0.05f && v.y < 0.9f)
          << c.spot << " " << part->gameObject().name << " at " << v.x << ", " << v.y;
    }
  }
}

TEST_F(AngleFightTest, EachCameraAskedForIsTheOnlyOneOn) {
  AngleFight* fight = StartLevel();
  ASSERT_TRUE(fight);
  ASSERT_EQ(fight->allCamera.size(), 6u);
  Step(3);                        // past the level's own first camera
  for (int i = 5; i >= 0; --i) {  // the last first, so none is on by having come last
    const auto cam = static_cast<KavroFighterCamera>(i);
    fight->SetCamera(cam);
    Step();
    for (auto& c : fight->allCamera)
      EXPECT_EQ(c->gameObject().activeSelf(), c->gameObject().name == CameraName(cam))
          << "asked for " << CameraName(cam) << ", " << c->gameObject().name;
    EXPECT_EQ(Camera::main()->GetComponent<CameraBrain>()->activeVirtualCamera()->gameObject().name, CameraName(cam));
  }
}

// The player poses both hands, both feet, the neck and the pelvis; the elbows are held where
// the stored pose has them, the knees and the head follow. The opponent's knees are held too.
TEST_F(AngleFightTest, PosingHandsOutSixCirclesAndRaisesTheirJointsWeights) {
  AngleFight* fight = ToPosing();
  ASSERT_TRUE(fight && fight->player && fight->opponent);
  CharController* p = fight->player.get();
  StepSeconds(1.1f);
  std::set<const Transform*> bones, effectors;
  for (auto& circle : p->myCircles) {
    bones.insert(circle->myTargetJoint.get());
    effectors.insert(circle->assCol ? &circle->assCol->transform() : nullptr);
  }
  const auto& j = p->jointsData;
  EXPECT_EQ(bones, (std::set<const Transform*>{j.leftWrist.get(), j.rightWrist.get(), j.leftFoot.get(),
                                               j.rightFoot.get(), j.neck.get(), j.hips.get()}));
  EXPECT_EQ(effectors,
            (std::set<const Transform*>{j.leftWristEffector.get(), j.rightWristEffector.get(), j.leftFootEffector.get(),
                                        j.rightFootEffector.get(), j.neckEffector.get(), j.hipsEffector.get()}));
  using J = JointName;
  struct Case {
    J joint;
    float player, opponent;
  };
  const Case weights[] = {{J::Palvis, 1, 1}, {J::Head, 0, 0},   {J::L_Hand, 1, 1},  {J::R_Hand, 1, 1},
                          {J::L_Leg, 1, 1},  {J::R_Leg, 1, 1},  {J::L_Elbow, 1, 1}, {J::R_Elbow, 1, 1},
                          {J::L_Knee, 0, 1}, {J::R_Knee, 0, 1}, {J::Neck, 1, 1}};
  for (const Case& c : weights) {
    EXPECT_NEAR(Weight(p, c.joint), c.player, 1e-3f) << "player, joint " << static_cast<int>(c.joint);
    EXPECT_NEAR(Weight(fight->opponent.get(), c.joint), c.opponent, 1e-3f)
        << "opponent, joint " << static_cast<int>(c.joint);
  }
}

// A small drag in the level's own drag box moves the grabbed hand with the pointer, from
// wherever on the circle it was taken: the effector keeps its distance to the pointer.
TEST_F(AngleFightTest, ADragInTheLevelsBoxMovesTheHandWithThePointer) {
  AngleFight* fight = ToPosing();
  ASSERT_TRUE(fight && fight->player);
  StepSeconds(1.1f);
  CharController* p = fight->player.get();
  Transform* hand = p->jointsData.rightWristEffector.get();
  ScreenGoFollow* circle = nullptr;
  for (auto& c : p->myCircles)
    if (c->myTargetJoint.get() == p->jointsData.rightWrist.get()) circle = c.get();
  ASSERT_TRUE(circle);
  const Vector3 c = circle->transform().position();
  const Vector2 grab = Vector2{c.x, c.y} + Vector2{9, -7};  // off the circle's centre
  const Vector2 before = OnScreen(hand->position());
  InputState& in = ui.input();
  in.MovePointer(grab);
  in.PressPointer();
  Step(2);
  in.MovePointer(grab + Vector2{-25, 30});
  Step(3);
  EXPECT_LT(Vector2::Distance(OnScreen(hand->position()), before + Vector2{-25, 30}), 1.5f);
  in.ReleasePointer();
  Step(2);
}

// The charge holds the confirmed pose: from the clash on, every posed joint stands where it
// stood at the confirm, in the fighter's own axes, until the bout is decided, and the solver
// is given the pose the fighter showed, not where a circle was dragged beyond its reach. (The
// pelvis may settle a few centimetres apart once no limb strains the body.)
TEST_F(AngleFightTest, TheConfirmedPoseIsHeldFromTheClashToTheDecision) {
  AngleFight* fight = ToPosing();
  ASSERT_TRUE(fight && fight->player);
  CharController* p = fight->player.get();
  StepSeconds(1.1f);
  const auto& j = p->jointsData;
  j.rightWristEffector->SetPosition(p->transform().TransformPoint({0.3f, 1.5f, 2.0f}));  // far out of reach
  j.leftFootEffector->SetPosition(j.leftFootEffector->position() + p->transform().forward() * 0.3f);
  StepSeconds(0.5f);
  const std::vector<const Transform*> bones = {j.leftWrist.get(), j.rightWrist.get(), j.leftFoot.get(),
                                               j.rightFoot.get(), j.hips.get(),       j.neck.get()};
  std::vector<Vector3> confirmed;
  for (const Transform* b : bones) confirmed.push_back(Local(p, b));
  Confirm();
  StepSeconds(2.5f + CharController::kWeightFadeSeconds + 0.1f);  // the clash, the weights back up
  EXPECT_LT(Vector3::Distance(Local(p, j.rightWristEffector.get()), confirmed[1]), 0.01f);
  int frames = 0;
  while (GameManager::startKavroFight && frames < 60 * 4) {  // until the decision
    for (std::size_t i = 0; i < bones.size(); ++i)
      ASSERT_LT(Vector3::Distance(Local(p, bones[i]), confirmed[i]), 0.06f)
          << bones[i]->gameObject().name << ", frame " << frames << " of the clash";
    Step();
    ++frames;
  }
  EXPECT_GT(frames, 30) << "the pose was looked at for a while before the decision";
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

// An opponent's own weapon list decides what it may hold, in its order and never its last;
// the player's fighter of the same entry still carries the whole catalogue the selector indexes.
TEST_F(AngleFightTest, AnOpponentIsArmedFromItsOwnListAndThePlayerFromTheCatalogue) {
  assets.fighters = {FighterWeapons{0, 1, 2, {2, 0, 1}}};  // Spear, Bat, then Sword (never held)
  gm->angleFight = PoseFightLevel::Build(assets, PoseFighter::BuildRoster(roster, assets));
  std::set<std::string> held;
  for (int i = 0; i < 24; ++i) {
    AngleFight* fight = StartLevel();
    ASSERT_TRUE(fight && fight->opponent && fight->player);
    std::vector<std::string> carried;
    for (const auto& w : fight->opponent->weapons) {
      carried.push_back(w->name);
      if (w->activeSelf()) held.insert(w->name);
    }
    ASSERT_EQ(carried, (std::vector<std::string>{"Spear", "Bat", "Sword"}));
    std::vector<std::string> catalogue;
    for (const auto& w : fight->player->weapons) catalogue.push_back(w->name);
    ASSERT_EQ(catalogue, (std::vector<std::string>{"Bat", "Sword", "Spear"}));
    Step();
  }
  EXPECT_EQ(held, (std::set<std::string>{"Spear", "Bat"}));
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

// The ninja fight in the physics world: the stick-moved hand and its kinematic rule, the puppet
// hanging from it, crates falling apart and shrinking away, opponents that close in and cut down
// a player who does nothing, and a blade swept through an opponent.
#include "content/NinjaArenaBuilder.h"
#include "game/ninja/CrateDestroy.h"
#include "game/ninja/NinjaOpponentMoves.h"
#include "tests/game/ninja/NinjaWorld.h"

namespace rb::test {
namespace {

using NinjaPhysicsTest = NinjaWorld;

TEST_F(NinjaPhysicsTest, TheStickMovesTheHandInThePictureAndADiagonalMakesItKinematic) {
  BuildLevel(0);
  NinjaHandController* p = Player();
  Rigidbody* hand = p->rb.get();
  ASSERT_NE(hand, nullptr);
  struct Case {
    Vector2 stick;
    bool kinematic;  // after a step of that stick
  };
  const Case cases[] = {
      {{1, 0}, false}, {{0.6f, 0.6f}, true}, {{0, -1}, false}, {{-0.5f, 0.3f}, true}, {{0, 0}, false}};
  Time::deltaTime = 0.02f;
  bool previous = false;  // the last case's rule, in force for the first step of the next
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stick.x) + ", " + std::to_string(c.stick.y));
    stick->SetFromDevices(c.stick);
    const Vector3 before = hand->transform().position();
    p->FixedUpdate();
    EXPECT_EQ(hand->isKinematic, previous) << "the rule reads the step before, not this one";
    previous = c.kinematic;
    const Vector3 moved = hand->transform().position() - before;
    EXPECT_NEAR(moved.x, c.stick.x * p->speed * 0.02f, 1e-4f);
    EXPECT_NEAR(moved.y, c.stick.y * p->speed * 0.02f, 1e-4f);
    EXPECT_NEAR(moved.z, 0.0f, 1e-6f);
    p->FixedUpdate();  // the kinematic rule reads the step before
    EXPECT_EQ(hand->isKinematic, c.kinematic);
  }
}

TEST_F(NinjaPhysicsTest, ThePuppetHangsFromTheHandAndTheHandStaysInTheArena) {
  BuildLevel(0);
  GameManager::startGame = true;
  NinjaHandController* p = Player();
  Transform& hand = p->rb->transform();
  const Vector3 spawn = p->transform().position();
  stick->SetFromDevices({0, 1});
  StepSeconds(1.5f);
  stick->SetFromDevices({0, 0});
  StepSeconds(1.0f);
  const Vector3 held = hand.position();
  EXPECT_GT(held.y, spawn.y + 3.0f) << "lifted";
  const Vector3 chest = p->targetCam->position();
  EXPECT_LT(chest.y, held.y - 0.5f) << "the body hangs below the hand";
  EXPECT_LT(std::fabs(chest.x - held.x), 0.6f);
  StepSeconds(1.0f);
  EXPECT_LT(Vector3::Distance(hand.position(), held), 1e-3f) << "a released stick leaves the hand where it is";
  // Also after a diagonal, which moved the hand as a kinematic body, and a straight move that
  // made it a plain one again: it takes no speed along.
  stick->SetFromDevices({0.7f, -0.7f});
  StepSeconds(0.3f);
  stick->SetFromDevices({0, -1});
  StepSeconds(0.1f);
  stick->SetFromDevices({0, 0});
  Step(2);
  const Vector3 left = hand.position();
  StepSeconds(1.0f);
  EXPECT_LT(Vector3::Distance(hand.position(), left), 1e-3f) << "the hand drifts on after a diagonal";

  stick->SetFromDevices({-0.7f, -0.7f});
  StepSeconds(4.0f);
  EXPECT_GE(hand.position().y, spawn.y + p->boundsMin.y - 1e-4f) << "never under the floor";
  EXPECT_GE(hand.position().x, spawn.x + p->boundsMin.x - 1e-4f);
}

TEST_F(NinjaPhysicsTest, ACrateTouchedByAnyNinjaPartFallsApartAndItsPiecesShrinkAwayThreeSecondsLater) {
  BuildLevel(0);
  Transform* arena = &gm->NinjaEnvironments[0].env->transform();
  GameObject& crate = NinjaArenaBuilder::BuildCrate(*arena, CrateDefinition{{0, 0, 3}});
  auto* breakable = crate.GetComponent<CrateDestroy>();
  ASSERT_EQ(breakable->rigidbodies.size(), 6u);
  Step();

  // Scenery without a ninja hit part leaves it whole.
  Collision floor;
  floor.collider = gm->NinjaEnvironments[0].env->transform().Find("Floor")->gameObject().GetComponent<Collider>();
  breakable->OnCollisionEnter(floor);
  EXPECT_FALSE(breakable->broken());

  // A puppet's struck part (not a blade) breaks it.
  Collision touch;
  touch.collider = Part(*Player(), "Chest")->gameObject().GetComponent<Collider>();
  breakable->OnCollisionEnter(touch);
  EXPECT_TRUE(breakable->broken());
  EXPECT_FALSE(crate.GetComponent<Collider>()->enabled());
  for (auto& piece : breakable->rigidbodies) EXPECT_FALSE(piece->isKinematic);
  const Vector3 lid = breakable->rigidbodies[0]->transform().position();
  StepSeconds(1.0f);
  EXPECT_LT(breakable->rigidbodies[0]->transform().position().y, lid.y - 0.1f) << "the pieces fall";

  StepSeconds(1.9f);  // 2.9 s after the touch
  for (auto& piece : breakable->rigidbodies) EXPECT_FLOAT_EQ(piece->transform().localScale().x, 1.0f);
  StepSeconds(0.1f + CrateDestroy::kShrinkSeconds + 0.05f);
  for (auto& piece : breakable->rigidbodies) {
    EXPECT_TRUE(piece) << "the pieces stay in the scene";
    EXPECT_NEAR(piece->transform().localScale().SqrMagnitude(), 0.0f, 1e-6f);
  }

  // The next level in this arena finds the crate whole again.
  BuildLevel(0);
  EXPECT_FALSE(breakable->broken());
  EXPECT_TRUE(crate.GetComponent<Collider>()->enabled());
  for (auto& piece : breakable->rigidbodies) {
    EXPECT_TRUE(piece->isKinematic);
    EXPECT_FLOAT_EQ(piece->transform().localScale().x, 1.0f);
  }
  EXPECT_LT(Vector3::Distance(breakable->rigidbodies[0]->transform().position(), lid), 1e-4f);
}

TEST_F(NinjaPhysicsTest, AnOpponentWalkingIntoACrateOnTheFightLineBreaksIt) {
  BuildLevel(0);
  Transform* arena = gm->NinjaEnvironments[0].env.get() ? &gm->NinjaEnvironments[0].env->transform() : nullptr;
  ASSERT_NE(arena, nullptr);
  auto* crate = NinjaArenaBuilder::BuildCrate(*arena, CrateDefinition{{0.0f, 0, 0.25f}}).GetComponent<CrateDestroy>();
  GameManager::startGame = true;
  EXPECT_TRUE(StepUntil([&] { return crate->broken(); }, 60 * 10)) << "the opponent walks through x = 0";
}

TEST_F(NinjaPhysicsTest, AHitBreaksOffTheOpponentsSwingAndStaggersItBack) {
  BuildLevel(0);
  GameManager::startGame = true;
  NinjaAI* enemy = Opponent(0);
  auto* moves = enemy->GetComponent<NinjaOpponentMoves>();
  ASSERT_TRUE(StepUntil([&] { return moves->swinging() && !enemy->isReacting; }, 60 * 20)) << "it closes in and swings";
  const float towardsPlayer = Player()->targetCam->position().x < moves->stand->position().x ? -1.0f : 1.0f;
  const float before = moves->stand->position().x;
  const float health = enemy->myHealthInfo.myHealth;
  Collide(*Blade(*Player()), *Part(*enemy, "Chest"));
  ASSERT_LT(enemy->myHealthInfo.myHealth, health);
  StepSeconds(0.05f);
  EXPECT_TRUE(moves->staggering());
  EXPECT_FALSE(moves->swinging());
  EXPECT_FLOAT_EQ(moves->swordArm->spring.targetPosition, moves->guardAngle) << "back to guard";
  StepSeconds(1.0f);  // slow motion: a little game time
  EXPECT_LT((moves->stand->position().x - before) * towardsPlayer, -0.1f) << "it steps back";
  EXPECT_TRUE(StepUntil([&] { return moves->swinging(); }, 60 * 20)) << "and comes again";
}

// The arenas float in the sky: neither the puppet nor a staggered opponent may leave the floor.
TEST_F(NinjaPhysicsTest, ThePuppetAndAStaggeredOpponentStayOverTheFloor) {
  BuildLevel(0);
  GameManager::startGame = true;
  const Vector2 floor = gm->NinjaEnvironments[0].floorX;
  ASSERT_LT(floor.y - floor.x, 100.0f) << "the arena knows its floor";
  NinjaHandController* p = Player();
  stick->SetFromDevices({1, 0});
  StepSeconds(5.0f);
  stick->SetFromDevices({0, 0});
  EXPECT_LT(p->rb->transform().position().x, floor.y - 0.5f) << "the hand stops short of the edge";

  NinjaAI* enemy = Opponent(0);
  auto* moves = enemy->GetComponent<NinjaOpponentMoves>();
  EXPECT_LT(moves->floorX.y, floor.y);
  EXPECT_GT(moves->floorX.x, floor.x);
  // Put the opponent between the puppet and the edge and hit it again and again: every stagger
  // pushes it toward the edge.
  Vector3 at = moves->stand->position();
  at.x = moves->floorX.y - 0.05f;
  moves->stand->SetPosition(at);
  stick->SetFromDevices({-1, 0});
  StepSeconds(1.0f);
  stick->SetFromDevices({0, 0});
  for (int i = 0; i < 4; ++i) {
    Collide(*Blade(*Player()), *Part(*enemy, "Chest"));
    StepSeconds(0.8f);
    EXPECT_LE(moves->stand->position().x, moves->floorX.y + 1e-4f) << "hit " << i;
  }
}

TEST_F(NinjaPhysicsTest, OpponentsCloseInAndCutDownAPlayerWhoDoesNothing) {
  BuildLevel(1);
  GameManager::startGame = true;
  NinjaAI* first = Opponent(0);
  const float startX = first->GetComponent<NinjaOpponentMoves>()->stand->position().x;
  ASSERT_TRUE(StepUntil([&] { return LoseShown(); }, 60 * 120)) << "a careless player loses";
  EXPECT_LT(first->GetComponent<NinjaOpponentMoves>()->stand->position().x, startX - 1.0f) << "it walked at the player";
  EXPECT_GE(GameManager::ninjaEnemyCount, 1) << "opponents still stand (one may have walked into the dangling blade)";
  EXPECT_TRUE(Player()->myHealthInfo.isDead);
}

TEST_F(NinjaPhysicsTest, ABladeSweptThroughAnOpponentHitsAndCutsALimb) {
  BuildLevel(0);
  GameManager::startGame = true;
  NinjaAI* enemy = Opponent(0);
  enemy->myHealthInfo.canDie = false;  // it keeps standing, so the sweeps go on
  const std::size_t joints = enemy->joints.size();
  NinjaHandController* p = Player();
  // Back and forth through the opponent's chest, low and ahead of it, as a player would slash.
  bool lunge = true;
  beforeFrame.push_back([&] {
    const Vector3 h = p->rb->transform().position();
    const Vector3 c = enemy->targetCam->position();
    const Vector3 aim = lunge ? Vector3{c.x - 0.6f, c.y - 0.2f, 0} : Vector3{c.x - 2.8f, c.y + 0.9f, 0};
    Vector2 d{aim.x - h.x, aim.y - h.y};
    if (d.Magnitude() < 0.1f) lunge = !lunge;
    stick->SetFromDevices(Vector2::ClampMagnitude(d * 3.0f, 1.0f));
  });
  EXPECT_TRUE(StepUntil([&] { return enemy->joints.size() < joints; }, 60 * 30)) << "no limb came off";
}

}  // namespace
}  // namespace rb::test

/*
 * Runs two loops side by side, one walking and one striking, each of which starts itself anew at
 * its end. The walking loop only chooses myMoveDirection; FixedUpdate turns that choice into
 * animation and steps. StartUp settles health and name first and holds the walking back until the
 * fight starts.
 */
#include "game/ragdoll/EnemyAI.h"

#include "game/core/GameManager.h"
#include "game/core/SharedPref.h"
#include "platform/Store.h"

namespace rb {

void EnemyAI::Start() { StartCoroutine(StartUp()); }

Sequence EnemyAI::StartUp() {
  startingHealth = authoredHealth + StoredFloat(SharedPref::OpponentHealth);
  Store* store = Store::TryGet();
  // On level 0, or without a store, the stored bonus is dropped: an authored 100 becomes 100 / 2.5
  // = 40.
  if ((store ? store->GetInt(SharedPref::Level, 0) : 0) == 0)
    startingHealth = authoredHealth / kFirstLevelHealthDivisor;
  myHealthInfo.myHealth = startingHealth;
  SetEnemyName();
  StartCoroutine(StartFighting());
  co_await WaitUntil{[] { return GameManager::startGame; }};
  StartCoroutine(StartMovingEnemey());
}

Sequence EnemyAI::StartMovingEnemey() {
  co_await WaitUntil{[] { return GameManager::startGame; }};
  // Both ends of the range count, so about one walk in four goes backward, unless the pair is
  // apart.
  const bool back = Random::Range(0, 3) == 0;
  myMoveDirection = back && !Apart() ? MoveDirection::backward : MoveDirection::forward;
  co_await WaitForSeconds{Random::Range(waitBetIdle.x, waitBetIdle.y)};
  const float stand = Random::Range(waitBetMove.x, waitBetMove.y);
  // Asked again, since the distance may have changed during the walk.
  if (!Apart()) {
    myMoveDirection = MoveDirection::idle;
    co_await WaitForSeconds{stand};
  }
  StartCoroutine(StartMovingEnemey());
}

bool EnemyAI::Apart() const { return closeInDistance > 0.0f && distanceBWPlayers > closeInDistance; }

Sequence EnemyAI::StartFighting() {
  co_await WaitUntil{[] { return GameManager::startGame; }};
  co_await WaitUntil{[] { return canFight; }};
  PlayMove(static_cast<MoveName>(Random::Range(0, kMoveNameCount - 1)));
  co_await WaitForSeconds{Random::Range(waitBetAction.x, waitBetAction.y)};
  StartCoroutine(StartFighting());
}

void EnemyAI::FixedUpdate() {
  if (!GameManager::startGame) {
    SetNormalAnimations(MoveDirection::idle);
    myMoveDirection = MoveDirection::idle;
    return;
  }
  SetMovementAnimations();
}

void EnemyAI::SetMovementAnimations() {
  Animator* anim = myHealthInfo.myAnim.get();
  const bool shown = anim && ((myMoveDirection == MoveDirection::idle && anim->GetBool("Idle")) ||
                              (myMoveDirection == MoveDirection::forward && anim->GetBool("WalkForward")) ||
                              (myMoveDirection == MoveDirection::backward && anim->GetBool("WalkBackward")));
  // Also brings the stance back after PlayMove has cleared all three bools.
  if (!shown) SetNormalAnimations(myMoveDirection);
  // Within closestApproach the step is skipped while the walking animation goes on.
  if (myMoveDirection == MoveDirection::forward && !(closestApproach > 0.0f && distanceBWPlayers <= closestApproach))
    WalkAlongFacing(forwardSpeedMultiplier * Time::deltaTime);
  else if (myMoveDirection == MoveDirection::backward)
    WalkAlongFacing(-backwardSpeedMultiplier * Time::deltaTime);
}

}  // namespace rb

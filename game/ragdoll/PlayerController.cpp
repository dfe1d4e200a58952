/*
 * Each physics step measures the pair and then turns the stick into a walk, while a separate
 * coroutine throws the strikes. Measuring comes first because the walk reads the distance it
 * writes, and the coroutine waits on its canFight. Until startGame is set, the step only holds the
 * fighter idle.
 */
#include "game/ragdoll/PlayerController.h"

#include <string>

#include "game/core/GameManager.h"
#include "game/core/SharedPref.h"
#include "game/ragdoll/EnemyAI.h"

namespace rb {

void PlayerController::Start() {
  // The stored amount is added to the authored health, and the sum becomes startingHealth: 100
  // authored and 20 stored start the fight at 120.
  myHealthInfo.myHealth = authoredHealth + StoredFloat(SharedPref::PlayerHealth);
  startingHealth = myHealthInfo.myHealth;
  if (!fixedJoystick) fixedJoystick = GameManager::Instance()->general.fixedJoystick;
  SetCharacterName();
  StartCoroutine(StartFighting());
}

void PlayerController::FixedUpdate() {
  if (!GameManager::startGame) {
    SetNormalAnimations(MoveDirection::idle);
    myMoveDirection = MoveDirection::idle;
    return;
  }
  CheckOpponentDistanceAndDirection();
  SetMovementAnimations();
}

EnemyAI* PlayerController::Opponent() const {
  return GameManager::Instance()->currentLevelData.currentPlayers.enemyDataRagdoll.enemyAI.get();
}

void PlayerController::CheckOpponentDistanceAndDirection() {
  EnemyAI* opponent = Opponent();
  Transform* from = pointForRay.get();
  Transform* to = opponent ? opponent->pointForRay.get() : nullptr;
  // With either ray point missing, the last direction, distance and canFight stay as they were.
  if (!from || !to) return;
  const Vector3 a = from->position();
  const Vector3 b = to->position();
  rayDir = (b - a).Normalized();
  // The ray starts inside this fighter's own body, so it leaves out the fighter's own layer
  // (unless that is the default layer everything else is on).
  const int ownLayer = from->gameObject().layer;
  const int mask = ownLayer != 0 ? Physics::DefaultRaycastLayers & ~(1 << ownLayer) : Physics::DefaultRaycastLayers;
  RaycastHit hit;
  const bool gotHit = Physics::Raycast(a, rayDir, hit, maxRayDistance, mask);
  distanceBWPlayers = Vector3::Distance(a, b);

  if (gotHit && rotateplayers && hit.transform && hit.transform->gameObject().name.find("Spine") != std::string::npos &&
      distanceBWPlayers > maxDistanceToFight) {
    // areOpposite remembers which way the pair faces, so a change in the sign of rayDir.z turns
    // both fighters once, not on every step. A z of exactly zero turns nobody.
    if (rayDir.z < 0.0f && areOpposite) {
      areOpposite = false;
      SetMyDirection(false);
      opponent->SetMyDirection(true);
    } else if (rayDir.z > 0.0f && !areOpposite) {
      areOpposite = true;
      SetMyDirection(true);
      opponent->SetMyDirection(false);
    }
  }
  canFight = distanceBWPlayers < kStrikingRange;
}

void PlayerController::SetMovementAnimations() {
  const float h = fixedJoystick ? fixedJoystick->Horizontal() : 0.0f;
  Animator* anim = myHealthInfo.myAnim.get();
  auto shown = [anim](std::string_view parameter) { return anim && anim->GetBool(parameter); };
  // Each branch acts only while the animator does not yet show its state. A stick at 0.05 matches
  // no branch, so the last direction goes on; backwards there is no dead band.
  if (h == 0.0f && !shown("Idle")) {
    SetNormalAnimations(MoveDirection::idle);
    myMoveDirection = MoveDirection::idle;
  } else if (h > kDeadBand && !shown("WalkForward")) {
    SetNormalAnimations(MoveDirection::forward);
    myMoveDirection = MoveDirection::forward;
  } else if (h < 0.0f && !shown("WalkBackward")) {
    SetNormalAnimations(MoveDirection::backward);
    myMoveDirection = MoveDirection::backward;
  }

  if (myMoveDirection == MoveDirection::idle || distanceBWPlayers <= stopForcing) return;
  const float step = myMoveDirection == MoveDirection::forward ? forwardSpeedMultiplier * Time::deltaTime
                                                               : -backwardSpeedMultiplier * Time::deltaTime;
  WalkAlongFacing(step);
}

// One round of the strike loop: wait for a running fight within range, strike, pause for a random
// time between the two waitBetAction values, then start a new coroutine for the next round.
Sequence PlayerController::StartFighting() {
  co_await WaitUntil{[] { return GameManager::startGame && canFight; }};
  PlayMove(static_cast<MoveName>(Random::Range(0, kMoveNameCount - 1)));
  co_await WaitForSeconds{Random::Range(waitBetAction.x, waitBetAction.y)};
  StartCoroutine(StartFighting());
}

}  // namespace rb

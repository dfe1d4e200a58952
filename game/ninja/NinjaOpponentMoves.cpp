/*
 * Walks an opponent's stand toward the player and swings its sword by setting spring targets on
 * its hinges. FixedUpdate measures the distance dx_ and moves the stand, while the SwordRhythm
 * sequence times the swing and sets the phase_ and lungeSpeed_ that FixedUpdate turns into
 * footwork. A hit breaks a swing off through swingId_, which the sequence compares after each
 * timed stage.
 */
#include "game/ninja/NinjaOpponentMoves.h"

#include <cmath>

#include "game/core/GameManager.h"
#include "game/ninja/NinjaAI.h"
#include "game/ninja/NinjaHandController.h"

namespace rb {

void NinjaOpponentMoves::Start() {
  fighter_ = GetComponent<NinjaAI>();
  SetArm(guardAngle);
  StartCoroutine(SwordRhythm());
}

void NinjaOpponentMoves::SetPace(float pace) {
  // Zero or less would break the divisions below. A pace of 2 doubles the walking speed and halves
  // the pauses and the wind-up; strike and recovery keep their length. Repeated calls multiply.
  if (pace <= 0.0f) return;
  walkSpeed *= pace;
  waitBetSwing = waitBetSwing / pace;
  windUpSeconds /= pace;
}

void NinjaOpponentMoves::SetArm(float angle) {
  if (HingeJoint* arm = swordArm.get()) arm->spring.targetPosition = angle;
}

// Walking stops at reach, so the extra 0.35 keeps a player who shifts slightly away within
// striking range.
bool NinjaOpponentMoves::InReach() const { return std::fabs(dx_) <= reach + 0.35f; }

bool NinjaOpponentMoves::Blocked(float towards) const {
  GameManager* gm = GameManager::Instance();
  const Transform* mine = stand.get();
  if (!mine) return false;
  const float x = mine->position().x;
  for (const Ref<NinjaExtension>& entry : gm->enemyExtensions) {
    auto* other = dynamic_cast<NinjaAI*>(entry.get());
    if (!other || other == fighter_.get() || other->myHealthInfo.isDead) continue;
    auto* moves = other->GetComponent<NinjaOpponentMoves>();
    const Transform* theirs = moves ? moves->stand.get() : nullptr;
    if (!theirs) continue;
    // Positive only for a fighter on the side being walked to: from x 5 toward -1, one at x 3 is 2
    // ahead, one at x 7 is -2 and ignored.
    const float ahead = (theirs->position().x - x) * towards;
    if (ahead > 0.0f && ahead < keepApart) return true;
  }
  return false;
}

void NinjaOpponentMoves::FixedUpdate() {
  NinjaAI* self = fighter_.get();
  const NinjaHandController* player = NinjaHandController::Active();
  const Transform* chest = player ? player->targetCam.get() : nullptr;
  if (!self || self->myHealthInfo.isDead || !GameManager::startGame || !chest) {
    for (auto& leg : legs)
      if (HingeJoint* hip = leg.get()) hip->spring.targetPosition = 0.0f;
    return;
  }
  Transform* standing = stand.get();
  if (!standing) return;
  const float dt = Time::deltaTime;
  Transform& root = *standing;
  Vector3 at = root.position();
  dx_ = chest->position().x - at.x;
  const float towards = dx_ >= 0.0f ? 1.0f : -1.0f;

  // A hit taken: stagger back, the swing broken off.
  if (self->isReacting && !wasReacting_) {
    staggerLeft_ = staggerSeconds;
    staggerDir_ = -towards;
    // The sequence sees the changed number and drops its swing without tidying up, so phase and
    // arm are put back here.
    ++swingId_;
    phase_ = Phase::Guard;
    SetArm(guardAngle);
  }
  wasReacting_ = self->isReacting;

  // Face the player.
  const float wantedYaw = towards > 0.0f ? 90.0f : -90.0f;
  const float yaw = root.eulerAngles().y;
  // DeltaAngle gives the shorter way round, so a yaw read as 270 already matches -90 and causes no
  // turn.
  const float turn = Mathf::Clamp(Mathf::DeltaAngle(yaw, wantedYaw), -turnSpeed * dt, turnSpeed * dt);
  if (turn != 0.0f) root.SetRotation(Quaternion::Euler(0.0f, yaw + turn, 0.0f));

  float step = 0.0f;
  if (staggerLeft_ > 0.0f) {
    staggerLeft_ -= dt;
    step = staggerDir_ * staggerDistance / staggerSeconds * dt;
    lunged_ = 0.0f;
  } else if (phase_ != Phase::Guard) {
    // The swing's own footwork: in with the wind-up and the strike, out with the recovery.
    const float next = Mathf::Clamp(lunged_ + lungeSpeed_ * dt, 0.0f, lunge);
    // Only the change in lunged_ is walked, and its clamp to 0..lunge keeps the recovery from
    // backing off further than the lunge went in.
    step = towards * (next - lunged_);
    lunged_ = next;
  } else if (std::fabs(dx_) > reach && !Blocked(towards)) {
    // The cap stops the walk exactly at reach: 0.03 short of it, a step of 0.04 becomes 0.03.
    step = towards * std::min(walkSpeed * dt, std::fabs(dx_) - reach);
  }
  // Seen side-on the fighters stand in one line, but their sword arms are off their middles:
  // the stand slides in depth so its blade swings through the player's body (and the player's
  // blade, likewise off the middle, meets this body), whichever way it faces.
  const float depth = chest->position().z - (root.rotation() * Vector3::Right()).z * swordSide;
  const float slide = Mathf::Clamp(depth - at.z, -dt, dt);
  // Reducing the step itself, not just the position, also stills the legs of a fighter held at the
  // floor's edge.
  step = Mathf::Clamp(at.x + step, floorX.x, floorX.y) - at.x;
  if (step != 0.0f || slide != 0.0f) {
    at.x += step;
    at.z += slide;
    root.SetPosition(at);
    // The stride advances with distance, not time, so the legs keep pace with any walking speed; a
    // full cycle takes about 1.57 units.
    stepPhase_ += std::fabs(step) * 4.0f;
  }
  const float swing = step != 0.0f ? legSwing * std::sin(stepPhase_) : 0.0f;
  for (std::size_t i = 0; i < legs.size(); ++i)
    if (HingeJoint* hip = legs[i].get()) hip->spring.targetPosition = i % 2 == 0 ? swing : -swing;
}

Sequence NinjaOpponentMoves::SwordRhythm() {
  for (;;) {
    co_await WaitUntil{[this] { return GameManager::startGame; }};
    co_await WaitForSeconds{Random::Range(waitBetSwing.x, waitBetSwing.y)};
    // This wait also ends when the fight does, hence the fresh check of startGame before a swing
    // begins.
    co_await WaitUntil{[this] { return !GameManager::startGame || (InReach() && !staggering()); }};
    NinjaAI* self = fighter_.get();
    if (!GameManager::startGame || !self || self->myHealthInfo.isDead) continue;
    const std::uint32_t id = swingId_;
    lunged_ = 0.0f;
    // The lunge spans wind-up and strike together: 0.6 units over 0.4 s and 0.2 s gives 1 unit per
    // second.
    lungeSpeed_ = lunge / (windUpSeconds + strikeSeconds);
    phase_ = Phase::WindUp;
    SetArm(windUpAngle);
    co_await WaitForSeconds{windUpSeconds};
    if (id != swingId_) continue;
    phase_ = Phase::Strike;
    SetArm(strikeAngle);
    co_await WaitForSeconds{strikeSeconds};
    if (id != swingId_) continue;
    phase_ = Phase::Recover;
    lungeSpeed_ = -lunge / recoverSeconds;
    SetArm(guardAngle);
    co_await WaitForSeconds{recoverSeconds};
    if (id != swingId_) continue;
    phase_ = Phase::Guard;
  }
}

}  // namespace rb

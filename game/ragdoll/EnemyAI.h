// The computer's fist-fight fighter. It does not look at the player: it wanders by a random
// walk (mostly forwards, sometimes backwards, with pauses) and strikes at random pauses while
// the player's fighter reports the pair within striking range. Its turn-arounds are ordered by
// the player's fighter. Its health grows with the stored opponent bonus; the first level gives
// a weaker one.
#pragma once

#include "game/ragdoll/CharacterExtension.h"
#include "platform/Sequence.h"

namespace rb {

class EnemyAI : public CharacterExtension {
 public:
  static constexpr float kFirstLevelHealthDivisor = 2.5f;

  Vector2 waitBetIdle{1.0f, 2.0f};    // how long one walk lasts
  Vector2 waitBetMove{0.5f, 1.0f};    // how long it then stands
  Vector2 waitBetAction{1.0f, 2.0f};  // pause after each strike
  // The walk is bounded so that the two always meet: while they are farther apart than this,
  // every walk goes forward and no stand-still follows it, so the opponent closes in on a player
  // who holds back or stands still (0: the walk is not bounded).
  float closeInDistance = 0.0f;
  // No step forward while the pair is this close or closer (0: none): the roots are moved
  // directly, so walking on would drive the legs and hips through the other fighter's.
  float closestApproach = 0.0f;

  void Start() override;
  void FixedUpdate() override;
  void SetMovementAnimations();

 private:
  bool Apart() const;
  Sequence StartUp();
  Sequence StartMovingEnemey();
  Sequence StartFighting();
};

}  // namespace rb

// The player's fist-fight fighter. The player steers only the walk, with the fight joystick's
// horizontal axis along the fighter's own facing; strikes come on their own, at random pauses,
// while the pair is within striking range. Every physics step this fighter also measures the
// fight: the distance between the fighters, whether they are in range (canFight), and whether
// they have passed each other so that both must turn around.
#pragma once

#include "game/ragdoll/CharacterExtension.h"
#include "platform/Sequence.h"
#include "platform/Ui.h"

namespace rb {

class EnemyAI;

class PlayerController : public CharacterExtension {
 public:
  static constexpr float kStrikingRange = 5.0f;
  // A stick pushed forwards no further than this starts no walk.
  static constexpr float kDeadBand = 0.1f;

  Vector3 rayDir;
  Vector2 waitBetAction{1.0f, 2.0f};
  float maxRayDistance = 10.0f;
  float stopForcing = 0.0f;
  bool areOpposite = true;
  bool rotateplayers = true;

  void Start() override;
  void FixedUpdate() override;

  void CheckOpponentDistanceAndDirection();
  void SetMovementAnimations();

  // The joystick the walk follows (taken from the game manager at start).
  Joystick* joystick() const { return fixedJoystick.get(); }
  void SetJoystick(Joystick* stick) { fixedJoystick = stick; }

 private:
  Sequence StartFighting();
  EnemyAI* Opponent() const;

  Ref<Joystick> fixedJoystick;
};

}  // namespace rb

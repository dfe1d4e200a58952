// The player's ninja fighter: a puppet whose sword hand the stick moves. Every physics step the
// hand's body `rb` is moved by the stick in the picture's plane (world x and y); the rest of the
// body hangs from the hand by its hinges and follows it through gravity and the joints. The
// sword is a striking part fixed in that hand.
//
// The hand is kinematic while it moved diagonally in the previous step and a plain body
// otherwise; the template gives it no gravity and freezes its position and its turn, so when it
// stops it stays where the player left it, and the body swings below it without winding round.
#pragma once

#include "game/ninja/NinjaExtension.h"
#include "platform/Ui.h"

namespace rb {

class NinjaHandController : public NinjaExtension {
 public:
  float speed = 5.0f;  // units per second at full stick
  Ref<Rigidbody> rb;
  Vector3 direction;  // the displacement applied in the last physics step
  // The hand stays inside this box about the fighter's spawn point on the floor (world axes), so
  // the stick cannot carry the puppet under the floor or out of the arena.
  Vector3 boundsMin{-4.0f, 0.9f, -1.0f};
  Vector3 boundsMax{14.0f, 4.5f, 1.0f};

  // The player's ninja fighter in play (the one created last), or nothing.
  static NinjaHandController* Active() { return active_.get(); }

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;

  Joystick* joystick() const { return fixedJoystick.get(); }
  void SetJoystick(Joystick* stick) { fixedJoystick = stick; }

 private:
  static inline Ref<NinjaHandController> active_;
  Ref<Joystick> fixedJoystick;
  Vector3 origin_;  // the spawn point, on the floor
};

}  // namespace rb

/*
 * Moves the sword hand by the joystick in each physics step and clamps it to a box around the
 * position Start records.
 */
#include "game/ninja/NinjaHandController.h"

#include "game/core/GameManager.h"

namespace rb {

void NinjaHandController::Awake() {
  NinjaExtension::Awake();
  active_ = this;
  if (!fixedJoystick) fixedJoystick = GameManager::Instance()->general.fixedJoystick;
}

void NinjaHandController::Start() {
  NinjaExtension::Start();
  SetCharacterName();
  origin_ = transform().position();
}

void NinjaHandController::FixedUpdate() {
  Rigidbody* hand = rb.get();
  if (!hand) return;
  // Reads direction before this step replaces it, so the body turns kinematic one step after the
  // stick goes diagonal.
  hand->isKinematic = direction.x != 0.0f && direction.y != 0.0f;
  const float h = fixedJoystick ? fixedJoystick->Horizontal() : 0.0f;
  const float v = fixedJoystick ? fixedJoystick->Vertical() : 0.0f;
  direction = Vector3{h, v, 0.0f} * (speed * Time::deltaTime);
  if (direction == Vector3::Zero()) return;
  Transform& t = hand->transform();
  // With the origin at height 0, the hand stays between 0.9 and 4.5.
  const Vector3 to = Vector3::Max(origin_ + boundsMin, Vector3::Min(origin_ + boundsMax, t.position() + direction));
  t.SetPosition(to);
}

}  // namespace rb

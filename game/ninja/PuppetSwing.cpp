#include "game/ninja/PuppetSwing.h"

#include <cmath>

#include "game/ninja/NinjaHandController.h"

namespace rb {

void PuppetSwing::Turn::Add(float degrees) {
  if (started) turned += Mathf::DeltaAngle(last, degrees);
  started = true;
  last = degrees;
  most = std::fmax(most, turned);
  least = std::fmin(least, turned);
}

void PuppetSwing::Sample(const NinjaHandController& puppet) {
  const Rigidbody* hand = puppet.rb.get();
  const Transform* chest = puppet.targetCam.get();
  if (!hand || !chest) return;
  const Vector3 at = hand->transform().position();
  const Vector3 down = chest->position() - at;
  body_.Add(std::atan2(down.x, -down.y) * Mathf::Rad2Deg);
  // The hand can turn about world z only; its up vector in the picture gives its angle.
  const Vector3 up = hand->transform().rotation() * Vector3::Up();
  hand_.Add(std::atan2(-up.x, up.y) * Mathf::Rad2Deg);
  ++steps_;
  if (down.y > 0.0f) ++above_;
}

}  // namespace rb

/*
 * Eases the global time scale linearly toward the last request: at speed 2, going from 1 to 0.1
 * takes 0.45 real seconds.
 */
#include "game/core/TimeScaleHandler.h"

namespace rb {

void TimeScaleHandler::SetTimeScale(float timeScale, float Speed) {
  targetTimeScale = timeScale;
  speed = Speed;
}

void TimeScaleHandler::Update() {
  if (canNotSet) return;
  Time::timeScale = Mathf::MoveTowards(Time::timeScale, targetTimeScale, speed * Time::unscaledDeltaTime);
  Time::fixedDeltaTime = Time::timeScale * kPhysicsStepAtNormalSpeed;
}

}  // namespace rb

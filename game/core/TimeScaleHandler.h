// All slow motion goes through here: the global time scale eases toward a target in real time,
// and the physics step follows it so the world keeps 50 steps per second of game time.
#pragma once

#include "platform/Engine.h"

namespace rb {

class TimeScaleHandler : public Component {
 public:
  static inline bool canNotSet = false;
  static inline float targetTimeScale = 0.0f;
  static inline float speed = 0.0f;
  static constexpr float kPhysicsStepAtNormalSpeed = 0.02f;
  // The class-wide values above as the run starts them (tests; the game never resets them).
  static void ResetClassWide() {
    canNotSet = false;
    targetTimeScale = speed = 0.0f;
  }

  static void SetTimeScale(float timeScale, float Speed);

  void Update() override;
};

}  // namespace rb

// Flies a bullet from where it was fired to the place its aim point had at that moment, then
// removes it. Hits along the way are BulletControll's business; the flight does not stop.
#pragma once

#include "platform/Engine.h"

namespace rb {

class BulletMover : public Component {
 public:
  Ref<Transform> traget;
  float time = 1.0f;  // flight time, game seconds

  void OnEnable() override;
};

}  // namespace rb

// The camera of the pose-render view: while it is on, the UI's pose-render picture shows what it
// sees (the opponent holding its pose while the player poses).
#pragma once

#include "platform/Engine.h"

namespace rb {

class PoseRenderCamera : public Component {
 public:
  void OnEnable() override;
};

}  // namespace rb

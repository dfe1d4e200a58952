// One arena of the ragdoll and pose fights: its root object and the two spawn points.
#pragma once

#include "platform/Engine.h"

namespace rb {

struct EnvironmentData {
  Ref<GameObject> ENV;
  Ref<Transform> playerPos;
  Ref<Transform> enemyPos;
};

}  // namespace rb

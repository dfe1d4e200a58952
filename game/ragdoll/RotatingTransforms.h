// The two reference orientations of a fighter's turn-around: the turn rotates the fighter's
// pivot from no rotation to the chosen reference's world rotation.
#pragma once

#include "platform/Engine.h"

namespace rb {

struct RotatingTransforms {
  Ref<Transform> forward;
  Ref<Transform> backward;
};

}  // namespace rb

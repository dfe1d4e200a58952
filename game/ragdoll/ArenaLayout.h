// Lets one set of shared obstacles and pick-ups serve every arena. The level set-up knows one
// fence, one list of hurdles and one set of gun pick-ups; each arena root carries a layout that,
// when the arena is switched on, shows this arena's look of every shared obstacle (its own
// child of each obstacle slot), hides the other arenas' looks and moves the pick-ups to where
// they stand in this arena. Whether a slot is shown at all stays the level set-up's choice.
#pragma once

#include <vector>

#include "platform/Engine.h"

namespace rb {

class ArenaLayout : public Component {
 public:
  struct Placement {
    Ref<Transform> target;
    Vector3 position;
    Quaternion rotation;
  };

  std::vector<Ref<GameObject>> shown;   // this arena's variants
  std::vector<Ref<GameObject>> hidden;  // the other arenas' variants
  std::vector<Placement> placements;    // world poses of shared objects in this arena

  void OnEnable() override;
};

}  // namespace rb

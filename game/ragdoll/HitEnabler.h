// Shows one of several variants of a hit effect: each time its object is enabled, one child
// chosen at random is the only one active.
#pragma once

#include "platform/Engine.h"

namespace rb {

class HitEnabler : public Component {
 public:
  void OnEnable() override;
  // Bound in the authoring data, e.g. to the end of the splash animation.
  void DisableMe();
};

}  // namespace rb

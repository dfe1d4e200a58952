// Keeps a follower object (an overhead display, say) on a body part: every frame it takes the
// part's position.
#pragma once

#include "platform/Engine.h"

namespace rb {

class Balance : public Component {
 public:
  Ref<GameObject> body;

  void Update() override;
};

}  // namespace rb

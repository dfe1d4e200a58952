// A small random-variant switch: when enabled, shows one of its variants (a cap, a headband, a
// hair style...) chosen at random and hides the others, so two copies of the same fighter need
// not look alike.
#pragma once

#include <vector>

#include "platform/Engine.h"

namespace rb {

class CapEnabler : public Component {
 public:
  std::vector<Ref<GameObject>> caps;
  // Authoring trigger: refills `caps` with this object's children and clears itself.
  bool getCaps = false;

  void OnValidate();
  void OnEnable() override;
};

}  // namespace rb

// One coin flying from the win screen to the coin counter. When it lands it pays 10 coins into
// the stored balance and removes itself.
#pragma once

#include "platform/Engine.h"

namespace rb {

class WinCoinHandler : public Component {
 public:
  static constexpr int kValue = 10;
  static constexpr float kFlightSeconds = 0.7f;

  Vector3 targetScale{0.6f, 0.6f, 0.6f};
  // The coin counter it flies to.
  Ref<Transform> traget;

  void OnEnable() override;

 private:
  void Land();
};

}  // namespace rb

// The win screen's multiplier bar. Its animation moves a pointer across zones and, as the
// pointer enters each one, fires the event "SetMultiplier" with the zone's multiplier; the value
// in force when a claimed reward is granted is the one paid.
#pragma once

#include "platform/Animator.h"
#include "platform/Engine.h"
#include "platform/Ui.h"

namespace rb {

class CoinMultiplier : public Component {
 public:
  static inline int coinMultiplier = 0;
  static void ResetClassWide() { coinMultiplier = 0; }  // as the run starts (tests only)
  static constexpr std::string_view kEvent = "SetMultiplier";

  Ref<Text> coinsFinalValue;

  // Listens to the animator on this object.
  void Start() override;
  void SetMultiplier(int mul);
};

}  // namespace rb

// A coin counter label that climbs toward the stored balance. All counters share one "a change
// is waiting" flag; whoever changes the stored Coins sets it (ChangeCoins does both).
#pragma once

#include "platform/Engine.h"
#include "platform/Ui.h"

namespace rb {

class CoinsUpdater : public Component {
 public:
  static inline bool updateCash = false;
  static void ResetClassWide() { updateCash = false; }  // as the run starts (tests only)

  Ref<Text> myTxt;
  // Added by Test(), for authored test controls.
  int coins = 100;

  // Reads the stored balance, adds `delta`, writes it back and lets the counters animate.
  static void ChangeCoins(int delta);

  void OnEnable() override;
  void Update() override;
  void Test();

  int shownAmount() const { return curCashAmount; }

 private:
  float speed = 0.0f;  // coins per second
  int curCashAmount = 0;
};

}  // namespace rb

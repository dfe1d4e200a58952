/*
 * Changes the stored balance at once and lets the label catch up over later frames.
 */
#include "game/ui/CoinsUpdater.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/core/SharedPref.h"
#include "platform/Store.h"

namespace rb {

void CoinsUpdater::ChangeCoins(int delta) {
  Store& store = Store::Get();
  store.SetInt(SharedPref::Coins, store.GetInt(SharedPref::Coins, 0) + delta);
  updateCash = true;
}

void CoinsUpdater::OnEnable() { updateCash = true; }

void CoinsUpdater::Update() {
  if (!updateCash) return;
  const int balance = Store::Get().GetInt(SharedPref::Coins, 0);
  // From 0 the speed keeps its last value, so a fresh counter starts at the floor speed.
  if (curCashAmount != 0) speed = static_cast<float>(balance - curCashAmount) / 5.0f;
  // The floor of 10 also covers a falling balance, whose computed speed is negative.
  speed = std::clamp(speed, 10.0f, 999999.0f);
  if (curCashAmount < balance) {
    // Rounding up moves the count by at least one coin whenever time has passed. An overshoot,
    // like a spent balance, snaps to the exact figure in the other branch.
    curCashAmount = static_cast<int>(std::ceil(static_cast<float>(curCashAmount) + Time::deltaTime * speed));
  } else {
    updateCash = false;
    curCashAmount = balance;
  }
  if (myTxt) myTxt->text = std::to_string(curCashAmount);
}

void CoinsUpdater::Test() { ChangeCoins(coins); }

}  // namespace rb

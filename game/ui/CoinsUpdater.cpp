#include "game/ui/CoinsUpdater.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "game/core/SharedPref.h"
#include "game/core/StoredValues.h"
#include "platform/Store.h"

namespace rb {

void CoinsUpdater::ChangeCoins(int delta) {
  StoredValues::Add(SharedPref::Coins, delta);
  updateCash = true;
}

void CoinsUpdater::OnEnable() { updateCash = true; }

void CoinsUpdater::Update() {
  if (!updateCash) return;
  const int balance = Store::Get().GetInt(SharedPref::Coins, 0);
  // From 0 the speed keeps its last value, so a fresh counter starts at the floor speed.
  // In floats: a balance and a shown value far apart (a hand-edited save) must not overflow.
  if (curCashAmount != 0) speed = (static_cast<float>(balance) - static_cast<float>(curCashAmount)) / 5.0f;
  speed = std::clamp(speed, 10.0f, 999999.0f);
  if (curCashAmount < balance) {
    const float next = std::ceil(static_cast<float>(curCashAmount) + Time::deltaTime * speed);
    curCashAmount = next >= 2147483648.0f ? std::numeric_limits<int>::max() : static_cast<int>(next);
  } else {
    updateCash = false;
    curCashAmount = balance;
  }
  if (myTxt) myTxt->text = std::to_string(curCashAmount);
}

void CoinsUpdater::Test() { ChangeCoins(coins); }

}  // namespace rb

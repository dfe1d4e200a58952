/*
 * Keeps the multiplier last fired by the bar's animation and shows the payout it would give.
 */
#include "game/ui/CoinMultiplier.h"

#include <string>

#include "game/core/SharedPref.h"
#include "game/ui/UiBaseClass.h"
#include "platform/Math.h"
#include "platform/Store.h"

namespace rb {

void CoinMultiplier::Start() {
  if (Animator* animator = GetComponent<Animator>())
    animator->AddEventListener(std::string(kEvent), *this,
                               [this](const AnimationEvent& e) { SetMultiplier(e.intParameter); });
}

void CoinMultiplier::SetMultiplier(int mul) {
  coinMultiplier = mul;
  // The stored earning value is added, not multiplied: 100 coins plus 20 at multiplier 3 shows GET
  // 360.
  const int base = SaturatingAdd(UiBaseClass::coins, Store::Get().GetInt(SharedPref::EarningMultiplier, 0));
  if (coinsFinalValue) coinsFinalValue->text = "GET " + std::to_string(SaturatingMul(base, mul));
}

}  // namespace rb

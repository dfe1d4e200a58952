// The store's values as the game can play with them. A save may hold anything a hand or a tool
// put there (a fighter 999, coins at the limit of int, a health that is not a number); what the
// game reads is brought into its range here with one line, and every change of a count is a
// sum held at the limits of int, so nothing wraps round to a negative balance.
#pragma once

#include <cstddef>
#include <string_view>

namespace rb {

class StoredValues {
 public:
  // The int under `key` (`defaultValue` when absent) plus `delta`, held to the range of int,
  // stored and returned.
  static int Add(std::string_view key, int delta, int defaultValue = 0);
  // The same for a float, held to finite values.
  static float AddFloat(std::string_view key, float delta);

  // Brings every value the game reads into range, storing the mended ones together with one
  // line each. `fighters`: the roster's size; `upgradePrices`: the length of the upgrade price
  // list, which bounds every upgrade level and what the upgrades add.
  static void Mend(std::size_t fighters, std::size_t upgradePrices);

  // `value` brought into [lo, hi]: the nearer bound outside it, `lo` for a float that is not a
  // number.
  static int Clamp(long long value, long long lo, long long hi);
  static float Clamp(float value, float lo, float hi);
};

}  // namespace rb

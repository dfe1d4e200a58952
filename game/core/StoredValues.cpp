/*
 * Keeps the numbers in the persistent store within ranges the game can use. The two add functions
 * read a value, add to it with a limit and write it straight back, so callers keep no copy of
 * their own. Mend goes over the stored progress once at start-up, before GameManager builds the
 * first level, and rewrites only what lies out of range.
 */
#include "game/core/StoredValues.h"

#include <cmath>
#include <limits>
#include <string>

#include "game/core/SharedPref.h"
#include "game/shop/UpgradeHandler.h"
#include "platform/Engine.h"
#include "platform/Math.h"
#include "platform/Store.h"

namespace rb {

namespace {

constexpr int kIntMax = std::numeric_limits<int>::max();
// Far beyond anything play reaches (opponents grow by 5 power and 20 health every four wins),
// and far below where a float stops counting.
constexpr float kFloatMax = 1e9f;

}  // namespace

// The bounds are wider than int so that sums such as the price count plus one can't overflow, but
// they must still fit an int, because the result is cast to one.
int StoredValues::Clamp(long long value, long long lo, long long hi) {
  return static_cast<int>(value < lo ? lo : value > hi ? hi : value);
}

float StoredValues::Clamp(float value, float lo, float hi) {
  if (!(value >= lo)) return lo;  // a NaN too
  return value > hi ? hi : value;
}

// A missing key counts from `defaultValue`: adding 1 to an absent key with default 4 stores and
// returns 5.
int StoredValues::Add(std::string_view key, int delta, int defaultValue) {
  Store& store = Store::Get();
  const int value = SaturatingAdd(store.GetInt(key, defaultValue), delta);
  store.SetInt(key, value);
  return value;
}

float StoredValues::AddFloat(std::string_view key, float delta) {
  Store& store = Store::Get();
  const float value = Clamp(store.GetFloat(key, 0.0f) + delta, -kFloatMax, kFloatMax);
  store.SetFloat(key, value);
  return value;
}

void StoredValues::Mend(std::size_t fighters, std::size_t upgradePrices) {
  const long long prices = static_cast<long long>(upgradePrices);
  struct IntRange {
    std::string_view key;
    int defaultValue;
    long long lo, hi;
  };
  // A fighter outside the roster is fighter 0, who is always unlocked; every other value takes
  // the nearer bound.
  const long long lastFighter = fighters > 0 ? static_cast<long long>(fighters) - 1 : 0;
  // With 3 upgrade prices a level may run from 1 to 4, so a stored 9 becomes 4. `OpponentLevel`
  // and `ENVLevel` have no roster bound here, since GameManager::ValidStoredIndex wraps them to 0
  // at the end.
  const IntRange ints[] = {
      {SharedPref::Coins, 0, 0, kIntMax},
      {SharedPref::winCount, 0, 0, kIntMax},
      {SharedPref::Level, 0, 0, kIntMax},
      {SharedPref::SoundLevel, 100, 0, 100},
      {SharedPref::MusicLevel, 100, 0, 100},
      {SharedPref::AngleFightTurn, 0, 0, 1},
      {SharedPref::OpponentLevel, 0, 0, kIntMax},
      {SharedPref::ENVLevel, 0, 0, kIntMax},
      {SharedPref::CurrentCharacterIndex, 0, 0, lastFighter},
      {SharedPref::HealthLevel, 1, 1, prices + 1},
      {SharedPref::DamageLevel, 1, 1, prices + 1},
      {SharedPref::EarningLevel, 1, 1, prices + 1},
      {SharedPref::EarningMultiplier, 0, 0, prices * UpgradeHandler::kEarningStep},
  };
  struct FloatRange {
    std::string_view key;
    float hi;
  };
  const FloatRange floats[] = {
      {SharedPref::PlayerHealth, static_cast<float>(prices) * UpgradeHandler::kHealthStep},
      {SharedPref::PlayerPower, static_cast<float>(prices) * UpgradeHandler::kPowerStep},
      {SharedPref::OpponentPower, kFloatMax},
      {SharedPref::OpponentHealth, kFloatMax},
  };
  Store& store = Store::Get();
  Store::Batch batch(store);
  auto told = [](std::string_view key, const std::string& was, const std::string& now) {
    Log::Error("Stored " + std::string(key) + " " + was + " is out of range; " + now + " is used.");
  };
  for (const IntRange& r : ints) {
    // Each default lies within its range, so an absent key passes the check and stays absent.
    const int v = store.GetInt(r.key, r.defaultValue);
    int mended = Clamp(v, r.lo, r.hi);
    // With 5 fighters a stored 7 clamps to 4, which differs from 7, so fighter 0 is taken instead.
    if (r.key == SharedPref::CurrentCharacterIndex && mended != v) mended = 0;
    if (mended == v) continue;
    told(r.key, std::to_string(v), std::to_string(mended));
    store.SetInt(r.key, mended);
  }
  for (const FloatRange& r : floats) {
    const float v = store.GetFloat(r.key, 0.0f);
    const float mended = Clamp(v, 0.0f, r.hi);
    // A stored NaN equals nothing, itself included, so it gets past this test and is replaced by
    // 0.
    if (mended == v) continue;
    told(r.key, std::to_string(v), std::to_string(mended));
    store.SetFloat(r.key, mended);
  }
}

}  // namespace rb

/*
 * Settles at creation whether the local clock may be used, then answers by calendar day whether a
 * free unlock is open. Awake runs the check, which raises isTimeOk directly or through a
 * coroutine; CalculateDayForReward writes no verdict until that flag is set. The flags are
 * class-wide, so all managers share them.
 */
#include "game/services/GameTimeManager.h"

#include <chrono>

#include "game/core/SharedPref.h"
#include "platform/Store.h"

namespace rb {

void GameTimeManager::Awake() {
  instance = this;
  CheckTimeWithServer();
}

void GameTimeManager::CheckTimeWithServer() {
  isCheckingTime = true;
  systemtime = GetLocalTime();
  const Device* device = Device::TryGet();
  isInternetAwailable = device && device->IsReachable();
  if (isInternetAwailable && !testing) {
    StartCoroutine(ServerTimeStep());
  } else {
    isTimeOk = true;
    isCheckingTime = false;
  }
}

Sequence GameTimeManager::ServerTimeStep() {
  isTimeOk = true;
  isCheckingTime = false;
  co_await WaitForEndOfFrame{};
}

LocalDateTime GameTimeManager::GetLocalTime() const {
  if (const Device* device = Device::TryGet()) return device->LocalNow();
  return LocalDateTime::FromTimePoint(std::chrono::system_clock::now());
}

LocalDateTime GameTimeManager::ReadDate(std::string_view key) const {
  const Store* store = Store::TryGet();
  const Device* device = Device::TryGet();
  if (!store || !device) return {};
  return device->ParseDateTime(store->GetString(key, "")).value_or(LocalDateTime{});
}

void GameTimeManager::CalculateDayForReward() {
  nextRewardDay = ReadDate(SharedPref::DateForNextReward);
  rewardReciveDay = ReadDate(SharedPref::DateForClaimReward);
  if (!isTimeOk) return;
  Store* store = Store::TryGet();
  if (!store) {
    Log::Error("The daily reward cannot be decided: there is no persistent store.");
    return;
  }

  const LocalDateTime today = GetLocalTime();
  // The cases are tried in order, so the next reward day wins over the claim day. On the claim day
  // a count of 0 or 1 still allows an unlock and 2 refuses it. An absent or unreadable claim date
  // does not match today, so it is treated as a new day and the count goes back to 0.
  bool canUnlockForFree = true;
  if (today.SameDay(nextRewardDay)) {
    Log::Error("Here when the day was same as next reward day");
  } else if (!today.SameDay(rewardReciveDay)) {
    Log::Error("Here when the day is not the same day as reward recieve day");
    store->SetInt(SharedPref::SameDayUnlockCount, 0);
  } else if (store->GetInt(SharedPref::SameDayUnlockCount, 0) <= 1) {
    Log::Error("Here when the day is same as reward recieve day");
  } else {
    canUnlockForFree = false;
  }
  store->SetString(SharedPref::CanUnlockForFree, canUnlockForFree ? "true" : "false");
}

}  // namespace rb

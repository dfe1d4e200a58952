// The daily-reward clock. At creation it settles whether the clock may be trusted (the local
// clock is always used; the server-time step only marks it usable), and CalculateDayForReward
// decides by calendar day whether a free unlock is available today, storing "true" or "false"
// under CanUnlockForFree.
//
// Nothing in the game calls CalculateDayForReward or writes its two date keys yet; the shop
// offers no free unlock. `instance` is the last manager created.
#pragma once

#include "platform/Device.h"
#include "platform/Engine.h"
#include "platform/Sequence.h"

namespace rb {

class GameTimeManager : public Component {
 public:
  static inline Ref<GameTimeManager> instance;

  LocalDateTime servertime;  // never filled: no time server is asked
  LocalDateTime systemtime;  // the local time when the clock check started
  LocalDateTime nextRewardDay;
  LocalDateTime rewardReciveDay;
  // Checking from program start until the clock check ends; then the clock is usable.
  static inline bool isCheckingTime = true;
  static inline bool isTimeOk = false;
  // The class-wide values above as the run starts them (tests; the game never resets them).
  static void ResetClassWide() {
    isCheckingTime = true;
    isTimeOk = false;
  }
  bool isInternetAwailable = false;
  // Authoring flag: skips the server-time step.
  bool testing = false;

  void Awake() override;

  void CheckTimeWithServer();
  // The device's current local date-time (the system clock when no device is installed).
  LocalDateTime GetLocalTime() const;
  void CalculateDayForReward();

 private:
  Sequence ServerTimeStep();
  // The date-time stored under `key`; the earliest representable one when absent or unreadable.
  LocalDateTime ReadDate(std::string_view key) const;
};

}  // namespace rb

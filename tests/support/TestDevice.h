// A device for tests: reachability and the clock are whatever the test sets; dates are written
// and read as on this computer.
#pragma once

#include <chrono>

#include "engine/services/SystemDevice.h"
#include "platform/Device.h"

namespace rb::test {

class TestDevice final : public Device {
 public:
  bool IsReachable() const override { return reachable; }
  std::chrono::system_clock::time_point Now() const override { return now; }
  std::string FormatDateTime(const LocalDateTime& value) const override { return system_.FormatDateTime(value); }
  std::optional<LocalDateTime> ParseDateTime(std::string_view text) const override { return system_.ParseDateTime(text); }
  void SetSleepTimeout(int timeout) override {
    timeout_ = timeout;
    sleepNever = timeout == kNeverSleep;
  }
  int sleepTimeout() const override { return timeout_; }

  bool reachable = true;
  std::chrono::system_clock::time_point now = LocalDateTime{2026, 3, 14, 12, 0, 0}.ToTimePoint();
  bool sleepNever = false;

 private:
  SystemDevice system_;
  int timeout_ = kSystemSetting;
};

}  // namespace rb::test

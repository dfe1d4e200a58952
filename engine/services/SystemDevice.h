// Device services of this computer. Reachability is what the settings report. The clock is the
// real system clock unless told otherwise: a settings clock starts at the given local
// date-time and runs on the engine's real-time clock (Time::unscaledTime), so a seeded
// headless run sees the same dates every time; tests can freeze it, shift it or move it on.
// The sleep timeout is recorded and handed to whoever listens (the desktop window).
#pragma once

#include <chrono>
#include <functional>

#include "engine/services/Settings.h"
#include "platform/Device.h"

namespace rb {

class SystemDevice final : public Device {
 public:
  using Clock = std::chrono::system_clock;

  SystemDevice() = default;
  // Applies the reachability and clock of the settings; a clock text that does not read as a
  // date-time gets one error line and the real clock.
  explicit SystemDevice(const DeviceSettings& settings);

  bool IsReachable() const override { return reachable_; }
  void SetReachable(bool reachable) { reachable_ = reachable; }

  Clock::time_point Now() const override;
  // The real clock.
  void UseRealClock();
  // Stands still at `t` until changed.
  void SetFixedTime(Clock::time_point t);
  void SetFixedTime(const LocalDateTime& local) { SetFixedTime(local.ToTimePoint()); }
  // The real clock shifted by `offset`.
  void SetOffset(Clock::duration offset);
  // Starts at `t` and advances with the engine's real-time clock.
  void StartClockAt(Clock::time_point t);
  // Moves the clock on by `delta`, whatever its kind.
  void Advance(Clock::duration delta) { shift_ += delta; }

  std::string FormatDateTime(const LocalDateTime& value) const override;
  std::optional<LocalDateTime> ParseDateTime(std::string_view text) const override;

  void SetSleepTimeout(int timeout) override;
  int sleepTimeout() const override { return sleepTimeout_; }
  // Called with the new value on every change (the desktop window keeps the screen awake).
  std::function<void(int)> onSleepTimeoutChanged;

 private:
  enum class Mode { Real, Fixed, Engine };
  Mode mode_ = Mode::Real;
  Clock::time_point base_{};
  Clock::duration shift_{};
  double engineStart_ = 0.0;
  bool reachable_ = true;
  int sleepTimeout_ = kSystemSetting;
};

}  // namespace rb

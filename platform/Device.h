// Device services: network reachability, the local clock and the display's sleep timeout.
//
// Clock: Now() is an instant on the system clock (which the runtime may fix or offset for
// tests and scripted runs); LocalDateTime is that instant as the device's local calendar shows
// it. Date-time texts in the store use the device's text form, written by FormatDateTime and
// read back leniently by ParseDateTime.
#pragma once

#include <chrono>
#include <compare>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Service.h"

namespace rb {

// A local calendar date and time of day. The default value is the earliest representable
// date-time, 0001-01-01 00:00:00.
struct LocalDateTime {
  int year = 1;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;

  auto operator<=>(const LocalDateTime&) const = default;

  // Compares by calendar day only.
  bool SameDay(const LocalDateTime& other) const {
    return year == other.year && month == other.month && day == other.day;
  }

  static LocalDateTime FromTimePoint(std::chrono::system_clock::time_point t) {
    std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&secs, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
  }

  // The instant this local date-time names (the earlier one when a clock change repeats it).
  std::chrono::system_clock::time_point ToTimePoint() const {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
  }
};

class Device : public Service<Device> {
 public:
  // Values of the display sleep timeout, as seconds or one of these.
  static constexpr int kNeverSleep = -1;
  static constexpr int kSystemSetting = -2;

  virtual ~Device() = default;

  // Whether the device has a network connection of any kind.
  virtual bool IsReachable() const = 0;

  // The current instant of the device's clock.
  virtual std::chrono::system_clock::time_point Now() const = 0;
  LocalDateTime LocalNow() const { return LocalDateTime::FromTimePoint(Now()); }

  // The device's ordinary date-time text, and its lenient reading: nothing for a text that
  // names no valid date-time.
  virtual std::string FormatDateTime(const LocalDateTime& value) const = 0;
  virtual std::optional<LocalDateTime> ParseDateTime(std::string_view text) const = 0;

  // Seconds of inactivity before the display sleeps, or kNeverSleep / kSystemSetting.
  virtual void SetSleepTimeout(int timeout) = 0;
  virtual int sleepTimeout() const = 0;
};

}  // namespace rb

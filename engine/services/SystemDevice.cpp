/*
 * Supplies the current time, converts local date-times to and from text, and stores the sleep
 * timeout. The clock setters each choose a mode and replace the shift, and Now() combines these
 * with the base time on every call. At construction, a configured date-time is parsed and becomes
 * the start of a clock that advances with engine time; text that does not parse is logged and
 * leaves the mode as it was.
 */
#include "engine/services/SystemDevice.h"

#include <cctype>
#include <cstdio>

#include "platform/Engine.h"

namespace rb {

namespace {

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Reads 1..maxDigits decimal digits at `pos`.
bool ReadNumber(std::string_view s, std::size_t& pos, std::size_t maxDigits, int& out) {
  // The digit limit keeps the sum from overflowing and leaves surplus digits for the caller: in
  // "2024-011-05" the month reads as 01, and the next 1 is then refused as a separator.
  std::size_t start = pos;
  int value = 0;
  while (pos < s.size() && pos - start < maxDigits && std::isdigit(static_cast<unsigned char>(s[pos]))) {
    value = value * 10 + (s[pos] - '0');
    ++pos;
  }
  out = value;
  return pos > start;
}

}  // namespace

SystemDevice::SystemDevice(const DeviceSettings& settings) : reachable_(settings.reachable) {
  if (settings.clock.empty()) return;
  if (auto start = ParseDateTime(settings.clock)) {
    StartClockAt(start->ToTimePoint());
  } else {
    Log::Problem("The device clock \"" + settings.clock + "\" is not a local date-time; the real clock is used.");
  }
}

SystemDevice::Clock::time_point SystemDevice::Now() const {
  switch (mode_) {
    case Mode::Fixed:
      return base_ + shift_;
    case Mode::Engine: {
      // Only the time since StartClockAt counts: started at engine time 5.0 and read at 12.5, the
      // clock shows the base plus 7.5 seconds.
      auto elapsed = std::chrono::duration<double>(Time::unscaledTime - engineStart_);
      return base_ + shift_ + std::chrono::duration_cast<Clock::duration>(elapsed);
    }
    case Mode::Real:
    default:
      return Clock::now() + shift_;
  }
}

void SystemDevice::UseRealClock() {
  mode_ = Mode::Real;
  shift_ = {};
}

void SystemDevice::SetFixedTime(Clock::time_point t) {
  mode_ = Mode::Fixed;
  base_ = t;
  shift_ = {};
}

// This also ends a fixed or engine clock, since the offset is applied to the real time.
void SystemDevice::SetOffset(Clock::duration offset) {
  mode_ = Mode::Real;
  shift_ = offset;
}

void SystemDevice::StartClockAt(Clock::time_point t) {
  mode_ = Mode::Engine;
  base_ = t;
  shift_ = {};
  engineStart_ = Time::unscaledTime;
}

std::string SystemDevice::FormatDateTime(const LocalDateTime& v) const {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", v.year, v.month, v.day, v.hour, v.minute, v.second);
  return buf;
}

// Accepts "YYYY-MM-DD" or "YYYY/MM/DD", optionally followed by 'T' or spaces and "HH:MM",
// ":SS" and a fraction of a second, with blanks around; a trailing 'Z' or offset is ignored
// since every date here is local.
std::optional<LocalDateTime> SystemDevice::ParseDateTime(std::string_view s) const {
  std::size_t pos = 0;
  auto skipBlanks = [&] {
    while (pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos]))) ++pos;
  };
  skipBlanks();
  LocalDateTime v;
  if (!ReadNumber(s, pos, 4, v.year) || pos >= s.size() || (s[pos] != '-' && s[pos] != '/')) return std::nullopt;
  char sep = s[pos++];
  if (!ReadNumber(s, pos, 2, v.month) || pos >= s.size() || s[pos] != sep) return std::nullopt;
  ++pos;
  if (!ReadNumber(s, pos, 2, v.day)) return std::nullopt;
  // The month must be checked before DaysInMonth, which uses it as an array index. 2024-02-29
  // passes, 2023-02-29 does not.
  if (v.year < 1 || v.month < 1 || v.month > 12 || v.day < 1 || v.day > DaysInMonth(v.year, v.month))
    return std::nullopt;

  if (pos < s.size() && (s[pos] == 'T' || std::isspace(static_cast<unsigned char>(s[pos])))) {
    ++pos;
    skipBlanks();
    // A date followed only by blanks or a bare 'T' is complete; without this return the missing
    // hour would reject it.
    if (pos == s.size()) return v;
    if (!ReadNumber(s, pos, 2, v.hour) || pos >= s.size() || s[pos] != ':') return std::nullopt;
    ++pos;
    if (!ReadNumber(s, pos, 2, v.minute)) return std::nullopt;
    if (pos < s.size() && s[pos] == ':') {
      ++pos;
      if (!ReadNumber(s, pos, 2, v.second)) return std::nullopt;
      if (pos < s.size() && (s[pos] == '.' || s[pos] == ',')) {
        ++pos;
        while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) ++pos;
      }
    }
    if (v.hour > 23 || v.minute > 59 || v.second > 59) return std::nullopt;
    if (pos < s.size() && (s[pos] == 'Z' || s[pos] == '+' || s[pos] == '-')) {
      ++pos;
      while (pos < s.size() && (std::isdigit(static_cast<unsigned char>(s[pos])) || s[pos] == ':')) ++pos;
    }
  }
  skipBlanks();
  // Leftover text rejects the whole input, so a valid date followed by a stray word gives no
  // value.
  if (pos != s.size()) return std::nullopt;
  return v;
}

void SystemDevice::SetSleepTimeout(int timeout) {
  sleepTimeout_ = timeout;
  // The new value is stored first, and the callback runs even when the timeout is unchanged.
  if (onSleepTimeoutChanged) onSleepTimeoutChanged(timeout);
}

}  // namespace rb

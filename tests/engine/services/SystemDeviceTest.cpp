/*
 * Checks how SystemDevice turns date-times into text and back, and how its clock behaves when
 * fixed, shifted, tied to the engine clock or started from DeviceSettings. Engine time is static
 * and shared between tests, hence the Time::Reset calls. The offset and fallback checks read a
 * running clock, so they compare against bounds instead of exact values.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/services/SystemDevice.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

using namespace std::chrono_literals;
using LDT = LocalDateTime;

TEST(SystemDeviceTest, FormattedDateTimesReadBackExactly) {
  SystemDevice device;
  for (LDT v :
       {LDT{2026, 3, 14, 12, 0, 0}, LDT{1, 1, 1, 0, 0, 0}, LDT{2024, 2, 29, 23, 59, 59}, LDT{9999, 12, 31, 7, 8, 9}}) {
    std::string text = device.FormatDateTime(v);
    EXPECT_EQ(device.ParseDateTime(text), std::optional<LDT>(v)) << text;
  }
  EXPECT_EQ(device.FormatDateTime(LDT{2026, 3, 4, 5, 6, 7}), "2026-03-04 05:06:07");
}

TEST(SystemDeviceTest, ParsingIsLenientAboutFormButNotAboutValues) {
  SystemDevice device;
  struct Case {
    const char* text;
    std::optional<LDT> expected;
  };
  // A value out of range rejects the whole text instead of rolling over: 24:00 is not taken as
  // midnight of the next day. Fractions and zone suffixes are accepted but change nothing, so
  // 08:30:15+01:00 stays 08:30:15.
  const Case cases[] = {
      {"2026-03-14", LDT{2026, 3, 14, 0, 0, 0}},
      {"2026/3/4 5:06", LDT{2026, 3, 4, 5, 6, 0}},
      {"  2026-03-14T08:30:15.250Z  ", LDT{2026, 3, 14, 8, 30, 15}},
      {"2026-03-14 08:30:15+01:00", LDT{2026, 3, 14, 8, 30, 15}},
      {"2026-03-14T", LDT{2026, 3, 14, 0, 0, 0}},
      {"2024-02-29 00:00", LDT{2024, 2, 29, 0, 0, 0}},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"tomorrow", std::nullopt},
      {"\xff\xfe garbage \x01", std::nullopt},
      {"2026-03", std::nullopt},
      {"2026-03/14", std::nullopt},
      {"2023-02-29", std::nullopt},
      {"2026-13-01", std::nullopt},
      {"2026-00-10", std::nullopt},
      {"0000-01-01", std::nullopt},
      {"2026-03-14 24:00", std::nullopt},
      {"2026-03-14 12:60", std::nullopt},
      {"2026-03-14 12", std::nullopt},
      {"2026-03-14 12:00 and more", std::nullopt},
      {"20260-03-14", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(device.ParseDateTime(c.text), c.expected) << '"' << c.text << '"';
}

TEST(SystemDeviceTest, TheClockCanBeFixedShiftedAndRunOnTheEngineClock) {
  SystemDevice device;
  auto start = LDT{2026, 3, 14, 12, 0, 0}.ToTimePoint();

  device.SetFixedTime(start);
  EXPECT_EQ(device.Now(), start);
  device.Advance(90min);
  EXPECT_EQ(device.LocalNow(), (LDT{2026, 3, 14, 13, 30, 0}));

  Time::unscaledTime = 10.0;
  device.StartClockAt(start);
  Time::unscaledTime = 12.5;
  // The engine clock went from 10.0 to 12.5 since StartClockAt, so the device must be 2.5 seconds
  // past start.
  EXPECT_EQ(device.Now(), start + 2500ms);
  Time::Reset();

  device.SetOffset(-24h);
  // Read before device.Now(), so the shifted time cannot be earlier than this; the upper bound
  // below leaves an hour of slack for a slow run.
  auto before = std::chrono::system_clock::now() - 24h;
  auto shifted = device.Now();
  EXPECT_GE(shifted, before);
  EXPECT_LT(shifted, std::chrono::system_clock::now() - 23h);
}

TEST(SystemDeviceTest, SettingsStartTheClockOrFallBackWithOneLine) {
  test::LogCapture log;
  Time::Reset();
  SystemDevice fixed(DeviceSettings{false, "2026-03-14T08:00:00"});
  EXPECT_FALSE(fixed.IsReachable());
  EXPECT_EQ(fixed.LocalNow(), (LDT{2026, 3, 14, 8, 0, 0}));
  EXPECT_TRUE(log.errors.empty());

  // Unreadable text must log one error and still leave a usable clock, here any time after the
  // start of 2020.
  SystemDevice bad(DeviceSettings{true, "next tuesday"});
  EXPECT_EQ(log.CountErrors("\"next tuesday\" is not a local date-time"), 1);
  EXPECT_GT(bad.Now(), (LDT{2020, 1, 1, 0, 0, 0}.ToTimePoint()));
}

}  // namespace
}  // namespace rb

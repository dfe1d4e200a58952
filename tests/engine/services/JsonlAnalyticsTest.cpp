// The analytics reporter: one JSON object per line, appended on Flush, never a broken line.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "engine/services/JsonlAnalytics.h"
#include "platform/Json.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;

system_clock::time_point At(long long ms) { return system_clock::time_point(milliseconds(ms)); }

std::vector<std::string> Lines(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(JsonlAnalytics, FormatsTimesAsUtcWithMilliseconds) {
  const std::pair<long long, const char*> cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {1714555800125, "2024-05-01T09:30:00.125Z"},
      {951782400999, "2000-02-29T00:00:00.999Z"},
      {-1, "1969-12-31T23:59:59.999Z"},
  };
  for (auto [ms, text] : cases) EXPECT_EQ(JsonlAnalytics::FormatTime(At(ms)), text) << ms;
}

TEST(JsonlAnalytics, EventsWaitForFlushAndBecomeOneObjectPerLine) {
  test::TempDir dir;
  const auto folder = dir.path() / "data";
  JsonlAnalytics analytics(folder, [] { return At(1714555800125); });
  analytics.LogEvent("RateCheck", {{"Rate_Us_Open_Count", 3}});
  analytics.LogEvent("mixed", {{"n", 2.5}, {"text", std::string("two\nlines \"quoted\"")}});
  EXPECT_FALSE(std::filesystem::exists(analytics.path())) << "nothing is written before a flush";
  EXPECT_EQ(analytics.buffered(), 2u);

  analytics.Flush();
  EXPECT_EQ(analytics.buffered(), 0u);
  const std::vector<std::string> lines = Lines(folder / "analytics.jsonl");
  ASSERT_EQ(lines.size(), 2u);
  auto first = json::Parse(lines[0]);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, json::Value::parse(R"({"event":"RateCheck","params":{"Rate_Us_Open_Count":3},)"
                                       R"("time":"2024-05-01T09:30:00.125Z"})"));
  auto second = json::Parse(lines[1]);
  ASSERT_TRUE(second);
  EXPECT_EQ((*second)["params"]["n"], 2.5);
  EXPECT_EQ((*second)["params"]["text"], "two\nlines \"quoted\"");
}

TEST(JsonlAnalytics, OddValuesStillGiveValidLines) {
  test::TempDir dir;
  JsonlAnalytics analytics(dir.path());
  test::LogCapture log;
  analytics.LogEvent("", {{"x", 1}});
  EXPECT_TRUE(log.HasError("without a name"));
  analytics.LogEvent("odd", {{"nan", std::numeric_limits<double>::quiet_NaN()},
                             {"inf", std::numeric_limits<double>::infinity()},
                             {"bytes", std::string("bad \xff utf8")}});
  analytics.Flush();
  const std::vector<std::string> lines = Lines(analytics.path());
  ASSERT_EQ(lines.size(), 1u) << "the nameless event is not reported";
  auto line = json::Parse(lines[0]);
  ASSERT_TRUE(line) << lines[0];
  EXPECT_TRUE((*line)["params"]["nan"].is_null());
  EXPECT_TRUE((*line)["params"]["inf"].is_null());
  EXPECT_TRUE((*line)["params"]["bytes"].is_string());
}

TEST(JsonlAnalytics, AppendsAcrossRunsAndFlushesWhenFullOrDestroyed) {
  test::TempDir dir;
  {
    JsonlAnalytics run1(dir.path());
    run1.LogEvent("level_start", {{"level_number", 1}});
    run1.Flush();
  }
  {
    JsonlAnalytics run2(dir.path());
    run2.maxBuffered = 3;
    for (int i = 0; i < 3; ++i) run2.LogEvent("level_win", {{"level_number", i}});
    EXPECT_EQ(run2.buffered(), 0u) << "a full buffer goes out by itself";
    EXPECT_EQ(Lines(run2.path()).size(), 4u);
    run2.LogEvent("level_lose", {{"level_number", 9}});
  }  // the destructor sends the rest
  const std::vector<std::string> lines = Lines(dir.path() / "analytics.jsonl");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(json::Value::parse(lines[0])["event"], "level_start");
  EXPECT_EQ(json::Value::parse(lines[4])["params"]["level_number"], 9);
}

TEST(JsonlAnalytics, UnwritableFileIsReportedOnceAndDoesNotPileUp) {
  test::TempDir dir;
  const auto blocker = dir.path() / "data";
  std::ofstream(blocker) << "a file where the folder should be";
  JsonlAnalytics analytics(blocker);
  test::LogCapture log;
  for (int i = 0; i < 2; ++i) {
    analytics.LogEvent("level_win", {{"level_number", i}});
    analytics.Flush();
    EXPECT_EQ(analytics.buffered(), 0u);
  }
  EXPECT_EQ(log.CountErrors("cannot append"), 1);
}

}  // namespace
}  // namespace rb

// The analytics reporter: one JSON object per line, appended on Flush, never a broken line.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "engine/services/JsonlAnalytics.h"
#include "platform/Json.h"
#include "support/AllocationCounter.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;

// Counts from the Unix epoch, so tests can pin the clock and compare the whole timestamp text.
system_clock::time_point At(long long ms) { return system_clock::time_point(milliseconds(ms)); }

std::vector<std::string> Lines(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(JsonlAnalytics, FormatsTimesAsUtcWithMilliseconds) {
  // The leap day is 11016 whole days after the epoch (10957 to the start of 2000, then 31 and 28).
  // A time before the epoch must round down to its second: -1 ms is second -1 plus 999 ms, whereas
  // division toward zero would give second 0 and a negative fraction.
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
  // A raw newline in the value would split the record, so the count of two lines below also shows
  // that it was escaped.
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

// The line as the JSON library writes it from an owning map: what the file has always held.
using OwnedParams = std::map<std::string, std::variant<int, double, std::string>>;
// The map brings the keys into byte order and ignores a second entry for the same key, which sets
// the same two rules for AppendLine.
std::string LibraryLine(const std::string& name, const OwnedParams& params, const std::string& time) {
  // Starting from an empty object makes an event without parameters write {} rather than null.
  json::Value p = json::Value::object();
  for (const auto& [key, value] : params)
    std::visit(
        [&](const auto& v) {
          // The visitor sees v as a const reference, so decay strips it down to the plain type
          // before the test. Infinities and NaN have no JSON form and become null.
          if constexpr (std::is_same_v<std::decay_t<decltype(v)>, double>)
            p[key] = std::isfinite(v) ? json::Value(v) : json::Value(nullptr);
          else
            p[key] = v;
        },
        value);
  const json::Value line = {{"event", name}, {"params", p}, {"time", time}};
  // The -1 keeps the output on one line, false leaves valid UTF-8 unescaped, and replace turns
  // broken bytes into U+FFFD where the default would throw.
  return line.dump(-1, ' ', false, json::Value::error_handler_t::replace);
}

std::string OurLine(std::string_view name, const AnalyticsParams& params, std::string_view time) {
  std::string out;
  // The text compared against comes from dump, which ends without a newline, so AppendLine must
  // leave that to its caller.
  JsonlAnalytics::AppendLine(out, name, params, time);
  return out;
}

TEST(JsonlAnalytics, LinesAreByteForByteWhatTheJsonLibraryWrites) {
  const double inf = std::numeric_limits<double>::infinity();
  // Built byte by byte, since a literal holding a zero byte would be cut there when made into a
  // string. The quote needs a backslash, while 0x7f and the slash are written as they are.
  const std::string controls = [] {
    std::string c;
    for (int b = 0; b < 0x20; ++b) c.push_back(static_cast<char>(b));
    return c + "\x7f\"/";
  }();
  // Texts that need escaping, valid multi-byte text, and broken UTF-8 of every kind: stray
  // continuations, overlong forms, surrogates, past U+10FFFF, cut short inside and at the end.
  const std::string texts[] = {
      "",
      "plain",
      controls,
      "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
      "bad \xff utf8",
      "\x80\xbf lone",
      "\xc0\x80 \xc1\xbf overlong",
      "\xe0\x80\x80 \xe0\x9f\xbf overlong",
      "\xed\xa0\x80 \xed\xbf\xbf surrogate",
      "\xf4\x90\x80\x80 \xf5\x80 too far",
      "cut \xe2\x82"
      "A and \xf0\x9f\x98",
      "ends cut \xe2\x82",
      "\xc3",
  };
  // Each text serves as event name, key and value, so escaping is checked in all three places.
  // Keys are ordered as unsigned bytes: \xc3 comes after "text". One literal above is split before
  // "A and" because A is a hex digit and would join the \x82 escape.
  for (const std::string& t : texts) {
    EXPECT_EQ(OurLine(t, {{t, 1}, {"text", t}}, "2024-05-01T09:30:00.125Z"),
              LibraryLine(t, {{t, 1}, {"text", t}}, "2024-05-01T09:30:00.125Z"))
        << json::Value(t).dump(-1, ' ', true, json::Value::error_handler_t::replace);
  }
  // The smallest int has no positive counterpart, so code that negates before writing digits would
  // overflow.
  const int ints[] = {0, -1, 7, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
  for (int i : ints) EXPECT_EQ(OurLine("n", {{"v", i}}, "t"), LibraryLine("n", {{"v", i}}, "t"));
  // Covers the sign of -0.0, the .0 that keeps 100.0 a double, exponents at both ends of the
  // range, and the three values that must come out as null.
  const double doubles[] = {0.0,
                            -0.0,
                            2.5,
                            0.1,
                            100.0,
                            1e21,
                            1e-7,
                            -123456.789,
                            5e-324,
                            1.7976931348623157e308,
                            std::numeric_limits<double>::quiet_NaN(),
                            inf,
                            -inf};
  for (double d : doubles) EXPECT_EQ(OurLine("n", {{"v", d}}, "t"), LibraryLine("n", {{"v", d}}, "t")) << d;
  // Keys in their order, the first of a repeated key kept, as in a map.
  EXPECT_EQ(OurLine("e", {{"b", 1}, {"a", 2.5}, {"b", 3}, {"ab", "x"}}, "t"),
            LibraryLine("e", {{"b", 1}, {"a", 2.5}, {"b", 3}, {"ab", "x"}}, "t"));
  EXPECT_EQ(OurLine("e", {}, "t"), LibraryLine("e", {}, "t"));
}

TEST(JsonlAnalytics, EveryShortByteStringIsEscapedAsTheJsonLibraryDoes) {
  // Bytes at the edges of each UTF-8 range, in every combination of up to four.
  const unsigned char edges[] = {0x00, 0x1f, 0x22, 0x41, 0x5c, 0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf, 0xc0, 0xc1,
                                 0xc2, 0xdf, 0xe0, 0xe1, 0xec, 0xed, 0xee, 0xef, 0xf0, 0xf1, 0xf3, 0xf4, 0xf5, 0xff};
  // Each edge is one byte, so sizeof gives the count, 28. Four bytes is the longest UTF-8
  // sequence, and lengths 1 to 4 make 28 + 784 + 21952 + 614656 strings.
  const std::size_t n = sizeof edges;
  int mismatches = 0;
  std::string text;
  for (std::size_t len = 1; len <= 4; ++len) {
    std::size_t combos = 1;
    for (std::size_t i = 0; i < len; ++i) combos *= n;
    // Five mismatches end the search, for the longer lengths too, so a broken escaper doesn't
    // flood the log.
    for (std::size_t c = 0; c < combos && mismatches < 5; ++c) {
      text.clear();
      // Reads c as a base-28 number, lowest digit first: with len 2, c = 30 gives digits 2 and 1,
      // the bytes 0x22 0x1f.
      for (std::size_t i = 0, rest = c; i < len; ++i, rest /= n) text.push_back(static_cast<char>(edges[rest % n]));
      const std::string ours = OurLine("e", {{"s", text}}, "t");
      const std::string library = LibraryLine("e", {{"s", text}}, "t");
      if (ours != library) {
        ++mismatches;
        ADD_FAILURE() << json::Value(text).dump(-1, ' ', true, json::Value::error_handler_t::replace) << ": " << ours
                      << " against " << library;
      }
    }
  }
}

TEST(JsonlAnalytics, AnEventAfterTheFirstTakesNoHeapBlocks) {
  test::TempDir dir;
  JsonlAnalytics analytics(dir.path() / "data", [] { return At(1714555800125); });
  // Logged and flushed before counting starts, so first-time setup is not counted. The RateCheck
  // line further down is longer than this one, so the room it needs must be there beyond this
  // line's own length.
  analytics.LogEvent("level_start", {{"level_number", 1}});
  analytics.Flush();
  test::AllocationCounter::Start();
  for (int i = 0; i < 3; ++i) {
    analytics.LogEvent("level_lose", {{"level_number", i}});
    analytics.Flush();
  }
  analytics.LogEvent("RateCheck", {{"Rate_Us_Close_Count", 12}, {"note", std::string_view("a \"b\"\n")}});
  analytics.Flush();
  // Counting stops before Lines runs, because that allocates.
  EXPECT_EQ(test::AllocationCounter::Stop(), 0);
  const std::vector<std::string> lines = Lines(analytics.path());
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3], R"({"event":"level_lose","params":{"level_number":2},"time":"2024-05-01T09:30:00.125Z"})");
  EXPECT_EQ(lines[4], R"({"event":"RateCheck","params":{"Rate_Us_Close_Count":12,"note":"a \"b\"\n"},)"
                      R"("time":"2024-05-01T09:30:00.125Z"})");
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
    // The third event fills the buffer and sends all three, giving 1 + 3 = 4 lines. The fourth
    // stays in memory until run2 goes out of scope, which makes 5.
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
    // The events are dropped even though the write failed, so a lasting fault can't grow the
    // buffer.
    EXPECT_EQ(analytics.buffered(), 0u);
  }
  EXPECT_EQ(log.CountErrors("cannot append"), 1);
}

}  // namespace
}  // namespace rb

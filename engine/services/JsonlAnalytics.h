// The analytics reporter of this platform: every event becomes one JSON object on its own line
// of analytics.jsonl in the data folder,
//   {"event":"level_win","params":{"level_number":4},"time":"2024-05-01T09:30:00.125Z"}
// Events wait in memory until Flush() (or destruction) appends them and flushes the file.
// Lines are written into one kept buffer and the file is reached through plain descriptors, so
// once the first event has been written an event costs no heap blocks (a knock-out reports one
// in the middle of a physics step).
//
// The time is the wall clock in UTC unless the runtime passes another clock (a seeded run
// that must repeat byte for byte passes one derived from the engine clock).
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Analytics.h"

namespace rb {

class JsonlAnalytics final : public Analytics {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // Writes to `dataFolder`/analytics.jsonl, creating the folder when needed.
  explicit JsonlAnalytics(std::filesystem::path dataFolder, Clock clock = {});
  ~JsonlAnalytics() override;
  JsonlAnalytics(const JsonlAnalytics&) = delete;
  JsonlAnalytics& operator=(const JsonlAnalytics&) = delete;

  void LogEvent(std::string_view name, const AnalyticsParams& params = {}) override;
  void Flush() override;

  const std::filesystem::path& path() const { return path_; }
  std::size_t buffered() const { return bufferedLines_; }

  // The buffer is flushed by itself when it holds this many events, so that a run that never
  // asks cannot grow it without bound.
  std::size_t maxBuffered = 256;

  // "2024-05-01T09:30:00.125Z"
  static std::string FormatTime(std::chrono::system_clock::time_point t);
  // Appends the event's line, without its line end, to `out`: what nlohmann::json writes for
  // {"event": name, "params": {...}, "time": time} on one line, invalid UTF-8 replaced and
  // NaN or infinity written as null.
  static void AppendLine(std::string& out, std::string_view name, const AnalyticsParams& params, std::string_view time);

 private:
  static std::string_view FormatTime(std::chrono::system_clock::time_point t, char (&text)[64]);

  std::filesystem::path path_;
  Clock clock_;
  std::string buffer_;  // finished lines, each with its line end
  std::size_t bufferedLines_ = 0;
  bool failing_ = false;  // the last write failed; said once until one succeeds
};

}  // namespace rb

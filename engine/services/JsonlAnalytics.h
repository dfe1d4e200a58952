// The analytics reporter of this platform: every event becomes one JSON object on its own line
// of analytics.jsonl in the data folder,
//   {"event":"level_win","params":{"level_number":4},"time":"2024-05-01T09:30:00.125Z"}
// Events wait in memory until Flush() (or destruction) appends them and flushes the file.
//
// The time is the wall clock in UTC unless the runtime passes another clock (a seeded run
// that must repeat byte for byte passes one derived from the engine clock).
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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
  std::size_t buffered() const { return buffer_.size(); }

  // The buffer is flushed by itself when it holds this many events, so that a run that never
  // asks cannot grow it without bound.
  std::size_t maxBuffered = 256;

  // "2024-05-01T09:30:00.125Z"
  static std::string FormatTime(std::chrono::system_clock::time_point t);

 private:
  std::filesystem::path path_;
  Clock clock_;
  std::vector<std::string> buffer_;  // finished lines
  bool failing_ = false;             // the last write failed; said once until one succeeds
};

}  // namespace rb

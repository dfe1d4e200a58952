#include "engine/services/JsonlAnalytics.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "engine/services/PrivateFiles.h"
#include "platform/Engine.h"
#include "platform/Json.h"

namespace rb {

JsonlAnalytics::JsonlAnalytics(std::filesystem::path dataFolder, Clock clock)
    : path_(std::move(dataFolder) / "analytics.jsonl"), clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return std::chrono::system_clock::now(); };
}

JsonlAnalytics::~JsonlAnalytics() { Flush(); }

std::string JsonlAnalytics::FormatTime(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
  std::time_t seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  const int millis = static_cast<int>(ms - static_cast<long long>(seconds) * 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
  return text;
}

void JsonlAnalytics::LogEvent(std::string_view name, const AnalyticsParams& params) {
  if (name.empty()) {
    Log::Error("Analytics: an event without a name is not reported.");
    return;
  }
  json::Value paramsJson = json::Value::object();
  for (const auto& [key, value] : params) {
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          // JSON has no NaN or infinity; such a value is written as null rather than a broken line.
          if constexpr (std::is_same_v<T, double>)
            paramsJson[key] = std::isfinite(v) ? json::Value(v) : json::Value(nullptr);
          else
            paramsJson[key] = v;
        },
        value);
  }
  json::Value line = {{"event", std::string(name)}, {"params", std::move(paramsJson)}, {"time", FormatTime(clock_())}};
  // Invalid UTF-8 in a name or text is replaced rather than thrown.
  buffer_.push_back(line.dump(-1, ' ', false, json::Value::error_handler_t::replace));
  if (buffer_.size() >= maxBuffered) Flush();
}

void JsonlAnalytics::Flush() {
  if (buffer_.empty()) return;
  // The player's own events: a new folder is 0700 and a new file 0600.
  if (path_.has_parent_path()) PrivateFiles::CreateFolder(path_.parent_path());
  PrivateFiles::CreateFile(path_);
  std::ofstream out(path_, std::ios::app | std::ios::binary);
  if (out) {
    for (const std::string& l : buffer_) out << l << '\n';
    out.flush();
  }
  if (!out) {
    if (!failing_)
      Log::Error("Analytics: cannot append to " + path_.string() + "; " + std::to_string(buffer_.size()) +
                 " event(s) are lost.");
    failing_ = true;
  } else {
    failing_ = false;
  }
  // Kept events would only pile up behind a file that cannot be written.
  buffer_.clear();
}

}  // namespace rb

// The analytics reporter: named events with a few parameters, buffered until Flush(). The game
// reports every event and sends it at once, through Report:
//
//   Analytics::Report("level_start", {{"level_number", level}});
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "platform/Service.h"

namespace rb {

// A parameter value: an integer, a floating-point number or a text.
using AnalyticsValue = std::variant<int, double, std::string>;
using AnalyticsParams = std::map<std::string, AnalyticsValue>;

class Analytics : public Service<Analytics> {
 public:
  virtual ~Analytics() = default;
  // Adds the event to the buffer. An event without a name is refused with an error line.
  virtual void LogEvent(std::string_view name, const AnalyticsParams& params = {}) = 0;
  // Sends the buffer at once.
  virtual void Flush() = 0;

  // Logs the event and sends the buffer at once; nothing when no reporter is installed.
  static void Report(std::string_view name, const AnalyticsParams& params = {}) {
    if (Analytics* analytics = TryGet()) {
      analytics->LogEvent(name, params);
      analytics->Flush();
    }
  }
};

}  // namespace rb

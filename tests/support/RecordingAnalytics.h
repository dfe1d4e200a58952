// The analytics reporter for tests: keeps every event in order and marks the ones a flush sent.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Analytics.h"

namespace rb::test {

class RecordingAnalytics final : public Analytics {
 public:
  struct Event {
    std::string name;
    AnalyticsParams params;
    bool flushed = false;
  };
  void LogEvent(std::string_view name, const AnalyticsParams& params) override {
    events.push_back({std::string(name), params, false});
  }
  void Flush() override {
    for (auto& e : events) e.flushed = true;
  }
  // Events of that name, in order.
  std::vector<Event> Named(std::string_view name) const {
    std::vector<Event> out;
    for (const auto& e : events)
      if (e.name == name) out.push_back(e);
    return out;
  }
  bool Has(std::string_view name) const { return !Named(name).empty(); }

  std::vector<Event> events;
};

}  // namespace rb::test

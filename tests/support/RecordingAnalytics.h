// The analytics reporter for tests: keeps every event in order and marks the ones a flush sent.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Analytics.h"

namespace rb::test {

class RecordingAnalytics final : public Analytics {
 public:
  struct Event {
    std::string name;
    AnalyticsParams params;  // views into texts the recorder keeps for the whole test program
    bool flushed = false;
  };
  void LogEvent(std::string_view name, const AnalyticsParams& params) override {
    AnalyticsParams kept;
    for (const AnalyticsParam& p : params) {
      AnalyticsValue value = p.value;
      if (const auto* text = std::get_if<std::string_view>(&value)) value = Keep(*text);
      kept.Insert({Keep(p.key), value});
    }
    events.push_back({std::string(name), kept, false});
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

 private:
  // The caller's texts last only for the call; recorded events are copied about freely.
  static std::string_view Keep(std::string_view text) {
    static std::set<std::string, std::less<>> texts;
    return *texts.emplace(text).first;
  }
};

}  // namespace rb::test

// The analytics reporter: named events with a few parameters, buffered until Flush(). The game
// reports every event and sends it at once, through Report:
//
//   Analytics::Report("level_start", {{"level_number", level}});
//
// The parameters only view their keys and texts: a reporter writes or copies them before
// LogEvent returns, so reporting an event in the middle of a fight takes no heap blocks.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <variant>

#include "platform/Service.h"

namespace rb {

// A parameter value: an integer, a floating-point number or a text.
using AnalyticsValue = std::variant<int, double, std::string_view>;

struct AnalyticsParam {
  std::string_view key;
  AnalyticsValue value;
  bool operator==(const AnalyticsParam&) const = default;
};

// An event's parameters, a map from key to value: kept in key order, and of a key given twice
// the first value counts. Holds up to kMax of them without allocating.
class AnalyticsParams {
 public:
  static constexpr std::size_t kMax = 8;

  AnalyticsParams() = default;
  AnalyticsParams(std::initializer_list<AnalyticsParam> params) {
    assert(params.size() <= kMax && "an event carries a few parameters");
    for (const AnalyticsParam& p : params) Insert(p);
  }

  // Adds the parameter unless its key is there already; false when the key was there or the
  // list is full.
  bool Insert(const AnalyticsParam& param) {
    std::size_t at = 0;
    while (at < size_ && items_[at].key < param.key) ++at;
    if ((at < size_ && items_[at].key == param.key) || size_ == kMax) return false;
    for (std::size_t i = size_; i > at; --i) items_[i] = items_[i - 1];
    items_[at] = param;
    ++size_;
    return true;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const AnalyticsParam* begin() const { return items_.data(); }
  const AnalyticsParam* end() const { return items_.data() + size_; }
  // The value of `key`, or null.
  const AnalyticsValue* Find(std::string_view key) const {
    for (const AnalyticsParam& p : *this)
      if (p.key == key) return &p.value;
    return nullptr;
  }
  // The value of `key`, which must be there.
  const AnalyticsValue& at(std::string_view key) const {
    const AnalyticsValue* v = Find(key);
    assert(v && "no such parameter");
    return *v;
  }

  bool operator==(const AnalyticsParams& o) const {
    if (size_ != o.size_) return false;
    for (std::size_t i = 0; i < size_; ++i)
      if (!(items_[i] == o.items_[i])) return false;
    return true;
  }

 private:
  std::array<AnalyticsParam, kMax> items_{};
  std::size_t size_ = 0;
};

class Analytics : public Service<Analytics> {
 public:
  virtual ~Analytics() = default;
  // Adds the event to the buffer. An event without a name is refused with an error line. The
  // views in `params` need not outlive the call.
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

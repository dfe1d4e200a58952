// The persistent store as the game sees it, kept in memory for one test. A read of a key held
// with another type gives the default, as the real store does.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "platform/Store.h"

namespace rb::test {

class MemoryStore final : public Store {
 public:
  using Value = std::variant<int, float, std::string>;

  int GetInt(std::string_view key, int d) const override { return Read<int>(key, d); }
  float GetFloat(std::string_view key, float d) const override { return Read<float>(key, d); }
  std::string GetString(std::string_view key, std::string_view d) const override {
    return Read<std::string>(key, std::string(d));
  }
  void SetInt(std::string_view key, int v) override { values[std::string(key)] = v; }
  void SetFloat(std::string_view key, float v) override { values[std::string(key)] = v; }
  void SetString(std::string_view key, std::string_view v) override { values[std::string(key)] = std::string(v); }
  bool Has(std::string_view key) const { return values.find(key) != values.end(); }
  std::string unsavedReason() const override { return unsaved; }

  std::map<std::string, Value, std::less<>> values;
  std::string unsaved;  // what unsavedReason() says: a disk the test pretends is full

 private:
  template <class T>
  T Read(std::string_view key, T d) const {
    auto it = values.find(key);
    if (it == values.end() || !std::holds_alternative<T>(it->second)) return d;
    return std::get<T>(it->second);
  }
};

}  // namespace rb::test

// The persistent key-value store of ints, floats and strings. Every set is durable when it
// returns. A read of a missing key, or of a key stored with another type, gives the default.
#pragma once

#include <string>
#include <string_view>

#include "platform/Service.h"

namespace rb {

class Store : public Service<Store> {
 public:
  virtual ~Store() = default;
  virtual int GetInt(std::string_view key, int defaultValue = 0) const = 0;
  virtual float GetFloat(std::string_view key, float defaultValue = 0.0f) const = 0;
  virtual std::string GetString(std::string_view key, std::string_view defaultValue = "") const = 0;
  virtual void SetInt(std::string_view key, int value) = 0;
  virtual void SetFloat(std::string_view key, float value) = 0;
  virtual void SetString(std::string_view key, std::string_view value) = 0;
};

}  // namespace rb

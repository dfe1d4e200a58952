// The result of the country lookup, as the IP-geolocation service's JSON reply carries it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Json.h"

namespace rb {

struct IPData {
  std::string countryCode;  // two-letter country code
  std::string status;       // "success" when the lookup succeeded

  // Fields absent from the reply stay empty; nothing when the reply is not a JSON object.
  static std::optional<IPData> FromJson(std::string_view text, std::string* error = nullptr) {
    auto root = json::Parse(text, error);
    if (!root) return std::nullopt;
    if (!root->is_object()) {
      if (error) *error = "the reply is not a JSON object";
      return std::nullopt;
    }
    IPData data;
    data.countryCode = json::Get<std::string>(*root, "countryCode", "");
    data.status = json::Get<std::string>(*root, "status", "");
    return data;
  }
};

}  // namespace rb

// Reading JSON into plain records without letting an exception escape: a malformed text or a
// field of the wrong type is reported through the return value, never thrown.
#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/RegularFile.h"

namespace rb::json {

using Value = nlohmann::json;

// The parsed document, or nothing with `error` set to a short reason.
inline std::optional<Value> Parse(std::string_view text, std::string* error = nullptr) {
  try {
    return Value::parse(text.begin(), text.end());
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

// The parsed contents of a file, or nothing with `error` set to a short reason.
// Only a regular file is read (a FIFO in its place would block the game for good), and no more
// than `maxBytes` of it.
inline std::optional<Value> ParseFile(const std::filesystem::path& file, std::string* error = nullptr,
                                      std::size_t maxBytes = 16u << 20) {
  auto text = regularfile::Read(file, maxBytes, error);
  if (!text) return std::nullopt;
  return Parse(*text, error);
}

// True when `object` is an object that holds `key`.
inline bool Has(const Value& object, std::string_view key) {
  return object.is_object() && object.find(key) != object.end();
}

// The field `key` of `object` as T, or nothing when `object` is not an object, the key is
// absent, or the field does not have T's JSON type. Numbers convert between integer and
// floating point kinds only when the value fits.
template <class T>
std::optional<T> TryGet(const Value& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  const Value& v = *it;
  if constexpr (std::is_same_v<T, bool>) {
    if (!v.is_boolean()) return std::nullopt;
    return v.get<bool>();
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!v.is_string()) return std::nullopt;
    return v.get<std::string>();
  } else if constexpr (std::is_integral_v<T>) {
    if (v.is_number_integer()) {
      if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
        return static_cast<T>(u);
      }
      auto i = v.get<std::int64_t>();
      if (i < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
          (i > 0 && static_cast<std::uint64_t>(i) > static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
        return std::nullopt;
      return static_cast<T>(i);
    }
    return std::nullopt;
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!v.is_number()) return std::nullopt;
    return static_cast<T>(v.get<double>());
  } else {
    try {
      return v.get<T>();
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
}

// The field as T, or `fallback` in every case where TryGet gives nothing.
template <class T>
T Get(const Value& object, std::string_view key, T fallback) {
  auto v = TryGet<T>(object, key);
  return v ? *std::move(v) : std::move(fallback);
}

}  // namespace rb::json

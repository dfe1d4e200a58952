// A component field whose changes can be noticed without reading it. Assigning a value that
// differs from the one held moves one process-wide number, the settings generation. The physics
// world reads it before each step and each ray cast: while it has not moved (and nothing was
// registered, re-parented or re-scaled), no body's shape, mass or flags can have changed, so
// comparing every component with what was built is skipped. Reads are plain: the field converts
// to its value, and `value()` gives it where a conversion cannot be implied (a member access,
// a template argument).
#pragma once

#include <cstdint>

namespace rb {

// Moves on every change of a tracked field anywhere, and of the local scale of a Transform some
// collider's shape was built from; never returns to an earlier value.
namespace detail {
inline std::uint64_t settingsGeneration = 0;
}
inline std::uint64_t SettingsGeneration() { return detail::settingsGeneration; }
inline void BumpSettingsGeneration() { ++detail::settingsGeneration; }

template <class T>
class Tracked {
 public:
  Tracked() = default;
  Tracked(const T& v) : value_(v) {}  // NOLINT: a field initialiser reads as a plain one
  Tracked(const Tracked&) = default;
  Tracked& operator=(const Tracked& other) { return *this = other.value_; }
  Tracked& operator=(const T& v) {
    // A value that is not a number never compares equal, so writing one counts as a change.
    if (!(value_ == v)) {
      value_ = v;
      BumpSettingsGeneration();
    }
    return *this;
  }

  operator const T&() const { return value_; }  // NOLINT: reads stay as they were
  const T& value() const { return value_; }

  // For references to objects: what they point at, as the plain reference would give it.
  auto get() const
    requires requires(const T& t) { t.get(); }
  {
    return value_.get();
  }
  auto operator->() const
    requires requires(const T& t) { t.get(); }
  {
    return value_.get();
  }
  explicit operator bool() const
    requires requires(const T& t) { t.get(); }
  {
    return value_.get() != nullptr;
  }

 private:
  T value_{};
};

}  // namespace rb

// The key of every sound the game plays. The values are the catalogue keys; the hit sounds are
// numbered so that Hit n has the value n + 10, which lets a caller pick one by its name.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace rb {

class SoundsNames {
 public:
  enum class Sound : int {
    BGSound = 0,
    ButtonClick = 1,
    Win = 2,
    Lose = 3,
    Bell = 4,
    LastBreath1 = 5,
    LastBreath2 = 6,
    CoinCollection = 7,
    GunShot1 = 8,
    GunShot2 = 9,
    GunShot3 = 10,
    Hit1 = 11,
    Hit2,
    Hit3,
    Hit4,
    Hit5,
    Hit6,
    Hit7,
    Hit8,
    Hit9,
    Hit10,
    Hit11,
    Hit12,
    Hit13,
    Hit14,
    Hit15,
    Hit16,
    Hit17,
    Hit18,
    Hit19,
  };

  static constexpr int kCount = 30;

  // The member's name as written above ("Hit7"); empty for a value outside the enumeration.
  static constexpr std::string_view NameOf(Sound sound) {
    const int v = static_cast<int>(sound);
    return v >= 0 && v < kCount ? kNames[static_cast<std::size_t>(v)] : std::string_view{};
  }

  // The member with exactly this name, if there is one.
  static constexpr std::optional<Sound> FromName(std::string_view name) {
    for (int v = 0; v < kCount; ++v)
      if (kNames[static_cast<std::size_t>(v)] == name) return static_cast<Sound>(v);
    return std::nullopt;
  }

 private:
  static constexpr std::array<std::string_view, kCount> kNames = {
      "BGSound", "ButtonClick", "Win",   "Lose",  "Bell",  "LastBreath1", "LastBreath2", "CoinCollection",
      "GunShot1", "GunShot2",   "GunShot3", "Hit1", "Hit2", "Hit3",       "Hit4",        "Hit5",
      "Hit6",    "Hit7",        "Hit8",  "Hit9",  "Hit10", "Hit11",       "Hit12",       "Hit13",
      "Hit14",   "Hit15",       "Hit16", "Hit17", "Hit18", "Hit19"};
};

static_assert(static_cast<int>(SoundsNames::Sound::Hit19) == 29);
static_assert(SoundsNames::NameOf(SoundsNames::Sound::Hit7) == "Hit7");

}  // namespace rb

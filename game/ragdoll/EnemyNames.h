// The names an opponent of the fist fight can be shown under, in their authored order.
#pragma once

#include <array>
#include <string_view>

namespace rb {

// Ties each opponent name's number to its text: the enumerators count up from 0, and EnemyNameText
// uses that count as an index into kEnemyNames, so both lists need the same order.
enum class EnemyNames : int {
  Garry,
  Stuart,
  Arnold,
  Frankie,
  Sidney,
  Leonard,
  Alton,
  Ruben,
  Merle,
  Elizabeth,
  Joe,
  Stone,
  Johnson,
  Gerald,
  Richardson,
  Tina,
  Lewis,
  Ernest,
  Wilson,
  Fisk,
  Jane,
  Albert,
  Ross,
  Alan,
  Jackson,
  Joyce,
  Murphy
};

inline constexpr std::array<std::string_view, 27> kEnemyNames = {
    "Garry",     "Stuart", "Arnold", "Frankie", "Sidney", "Leonard",    "Alton",   "Ruben", "Merle",
    "Elizabeth", "Joe",    "Stone",  "Johnson", "Gerald", "Richardson", "Tina",    "Lewis", "Ernest",
    "Wilson",    "Fisk",   "Jane",   "Albert",  "Ross",   "Alan",       "Jackson", "Joyce", "Murphy"};

// A number outside the table, such as one cast from 27, gives an empty view.
constexpr std::string_view EnemyNameText(EnemyNames name) {
  const int i = static_cast<int>(name);
  return i >= 0 && i < static_cast<int>(kEnemyNames.size()) ? kEnemyNames[static_cast<std::size_t>(i)]
                                                            : std::string_view{};
}

// Murphy is number 26 on both sides; a name inserted before it in one list alone stops the build
// here.
static_assert(EnemyNameText(EnemyNames::Murphy) == "Murphy");

}  // namespace rb

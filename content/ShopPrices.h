// The shop's prices, read from assets/shop.json: the price list the three upgrades share
// (element L - 1 is the price of going from level L to L + 1) and the coin price of each fighter
// of the roster, in roster order (fighter 0, the free starter, costs 0). A file that cannot be
// used gives one error line and the shipped file's prices, as built into the game.
//
// Why the shipped upgrade prices are what they are: the first is one win's pay, so the first
// upgrade is affordable after the first win and the upgrade tutorial (level 2 of the fist fight)
// always finds one; the list is long enough that the menus selling earning alone (the ninja and
// pose fights') keep something to sell through a 60-fight run.
//
// Ownership: plain values.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Json.h"

namespace rb {

struct ShopPrices {
  static constexpr std::size_t kFighters = 7;  // the shop's tiles: one per fighter of the roster

  std::vector<int> upgrades;
  std::vector<int> fighters;

  // Upgrades: at least one price, each above 0 and none below the one before it. Fighters:
  // `fighterCount` prices, the first 0 and the others above 0.
  static std::optional<ShopPrices> FromJson(const json::Value& v, std::size_t fighterCount, std::string* error);
  static ShopPrices Load(const std::filesystem::path& file, std::size_t fighterCount);
  // The shipped prices; for a roster of another size, cut short or each fighter past the last
  // shipped one 300 dearer.
  static ShopPrices Defaults(std::size_t fighterCount);
};

}  // namespace rb

/*
 * Turns a JSON price document into checked price lists, with the built-in document to fall back
 * on. Load parses the file, runs the schema check and then FromJson; whichever step fails leaves
 * its reason for the log line, and Defaults supplies the prices instead. FromJson gives back a
 * complete set of prices or nothing.
 */
#include "content/ShopPrices.h"

#include <cassert>

#include "content/AssetSchema.h"
#include "content/EmbeddedAssets.h"
#include "platform/Engine.h"

namespace rb {

namespace {

std::optional<std::vector<int>> ReadPrices(const json::Value& v, const char* key, std::string* error) {
  if (!json::Has(v, key) || !v[key].is_array()) {
    if (error) *error = std::string("no \"") + key + "\" list";
    return std::nullopt;
  }
  std::vector<int> out;
  for (const json::Value& e : v[key]) {
    // The range is checked on the wide type before the value is narrowed to int, so 5000000000 is
    // refused and not wrapped. An empty list passes here and is left to FromJson.
    if (!e.is_number_integer() || e.get<long long>() < 0 || e.get<long long>() > 1000000) {
      if (error) *error = std::string("a price of \"") + key + "\" is not a whole number from 0 to 1000000";
      return std::nullopt;
    }
    out.push_back(e.get<int>());
  }
  return out;
}

}  // namespace

std::optional<ShopPrices> ShopPrices::FromJson(const json::Value& v, std::size_t fighterCount, std::string* error) {
  ShopPrices p;
  auto upgrades = ReadPrices(v, "upgradePrices", error);
  if (!upgrades) return std::nullopt;
  auto fighters = ReadPrices(v, "fighterPrices", error);
  if (!fighters) return std::nullopt;
  if (upgrades->empty()) {
    if (error) *error = "\"upgradePrices\" is empty";
    return std::nullopt;
  }
  // Equal neighbours pass: 100, 100, 150 is accepted, while 100, 90 is refused at i = 1.
  for (std::size_t i = 0; i < upgrades->size(); ++i)
    if ((*upgrades)[i] <= 0 || (i > 0 && (*upgrades)[i] < (*upgrades)[i - 1])) {
      if (error) *error = "\"upgradePrices\" must rise from above 0";
      return std::nullopt;
    }
  if (fighters->size() != fighterCount) {
    if (error) *error = "\"fighterPrices\" needs one price per fighter (" + std::to_string(fighterCount) + ")";
    return std::nullopt;
  }
  // Refuses both a starter that costs something and a later fighter that is free.
  for (std::size_t i = 0; i < fighters->size(); ++i)
    if ((i == 0) != ((*fighters)[i] == 0)) {
      if (error) *error = "\"fighterPrices\" must be 0 for the starter and above 0 for the others";
      return std::nullopt;
    }
  p.upgrades = std::move(*upgrades);
  p.fighters = std::move(*fighters);
  return p;
}

ShopPrices ShopPrices::Load(const std::filesystem::path& file, std::size_t fighterCount) {
  std::string why;
  if (auto doc = json::ParseFile(file, &why)) {
    if (auto bad = schema::FirstFatal(schema::Shop(), *doc))
      why = *bad;
    else if (auto prices = FromJson(*doc, fighterCount, &why))
      return *prices;
  }
  Log::Problem("Shop prices '" + file.string() + "' not usable (" + why + "); using the shipped prices.");
  return Defaults(fighterCount);
}

ShopPrices ShopPrices::Defaults(std::size_t fighterCount) {
  // Read once, on the first call. The document's own list length serves as the fighter count, so
  // the size check cannot fail here; fitting to the caller's roster happens below, on a copy.
  static const ShopPrices shipped = EmbeddedAssets::Read("shop.json", [](const json::Value& d, std::string* why) {
    return FromJson(d, json::Has(d, "fighterPrices") ? d["fighterPrices"].size() : 0, why);
  });
  ShopPrices p = shipped;
  // A roster of another size: each fighter after the last shipped one 300 dearer.
  const std::size_t listed = p.fighters.size();
  assert(listed > 0 && "the shipped shop.json lists the starter's price");
  p.fighters.resize(fighterCount);
  // Runs upwards because each new price builds on the one before: after a last listed price of 900
  // come 1200 and 1500. For a shorter roster the resize has already cut the list and the loop does
  // nothing.
  for (std::size_t i = listed; i < fighterCount; ++i) p.fighters[i] = p.fighters[i - 1] + 300;
  return p;
}

}  // namespace rb

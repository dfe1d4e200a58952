/*
 * Reads the ninja fight's values and arenas from one JSON document, checking the schema before
 * parsing, and falls back as a whole to the built-in copy when any stage fails.
 */
#include "content/NinjaSetup.h"

#include <string>

#include "content/AssetSchema.h"
#include "content/EmbeddedAssets.h"

namespace rb {

std::optional<NinjaSetup> NinjaSetup::FromJson(const json::Value& document, std::string* error) {
  std::optional<NinjaValues> values = json::Has(document, "values") ? NinjaValues::FromJson(document["values"], error)
                                                                    : std::optional<NinjaValues>(NinjaValues{});
  // Arenas are parsed only once the values are good, so a fault in the values stays the one
  // reported in `error`.
  auto arenas = values ? NinjaArenaBuilder::FromJson(document, error) : std::nullopt;
  if (!values || !arenas) return std::nullopt;
  return NinjaSetup{*values, *arenas};
}

NinjaSetup NinjaSetup::Load(const std::filesystem::path& file) {
  std::string why;
  if (auto doc = json::ParseFile(file, &why)) {
    if (auto bad = schema::FirstFatal(schema::Ninja(), *doc))
      why = *bad;
    else if (auto setup = FromJson(*doc, &why))
      return *setup;
  }
  Log::Problem("The ninja fight from '" + file.string() + "' is not usable (" + why + "); using the shipped one.");
  return Defaults();
}

NinjaSetup NinjaSetup::Defaults() {
  // Parsed once, on the first call; callers get copies.
  static const NinjaSetup shipped = EmbeddedAssets::Read("ninja.json", FromJson);
  return shipped;
}

}  // namespace rb

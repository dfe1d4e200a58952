#include "content/NinjaSetup.h"

#include <string>

#include "content/AssetSchema.h"

namespace rb {

NinjaSetup NinjaSetup::Load(const std::filesystem::path& file) {
  std::string why;
  if (auto doc = json::ParseFile(file, &why)) {
    if (auto bad = schema::FirstFatal(schema::Ninja(), *doc)) {
      why = *bad;
    } else {
      std::optional<NinjaValues> values = json::Has(*doc, "values") ? NinjaValues::FromJson((*doc)["values"], &why)
                                                                    : std::optional<NinjaValues>(NinjaValues{});
      auto arenas = values ? NinjaArenaBuilder::FromJson(*doc, &why) : std::nullopt;
      if (values && arenas) return {*values, *arenas};
    }
  }
  Log::Problem("The ninja fight from '" + file.string() + "' is not usable (" + why + "); using the built-in one.");
  return {NinjaValues{}, NinjaArenaBuilder::Defaults()};
}

}  // namespace rb

// `ragbrawl --check-assets`: every authored file of a folder checked as the game would load it,
// against its table (AssetSchema.h) and then by its own loader, which knows the rules between
// fields (a fighter names a listed weapon, a spawn stands on its floor).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace rb {

struct AssetCheck {
  // Every problem of the authored files of `folder`, one line each naming the file and field
  // ("ninja.json: arenas[0].player: ..."); empty when every file is usable as it is.
  static std::vector<std::string> Folder(const std::filesystem::path& folder);
};

}  // namespace rb

// Where the game's authored files live: beside an installed binary (../share/ragbrawl/assets
// from its folder with the usual install folders), or in the source tree for a build-tree run.
#pragma once

#include <filesystem>

namespace rb {

struct AssetPaths {
  // The first folder of: the RAGBRAWL_ASSETS environment variable, the install's assets folder
  // reached from the executable's own folder, the source tree's assets/.
  static std::filesystem::path Find();
};

}  // namespace rb

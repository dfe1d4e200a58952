// Where the game's authored files live: beside an installed binary (../share/ragbrawl/assets),
// or in the source tree for a build-tree run.
#pragma once

#include <filesystem>

namespace rb {

struct AssetPaths {
  // The first folder of: the RAGBRAWL_ASSETS environment variable, <exe>/../share/ragbrawl/assets,
  // the source tree's assets/.
  static std::filesystem::path Find();
};

}  // namespace rb

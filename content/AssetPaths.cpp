/*
 * Finds the assets folder by trying three places in order; the first two count only if they are
 * existing directories, and the last is returned as it stands.
 */
#include "content/AssetPaths.h"

#include <cstdlib>
#include <system_error>

namespace rb {

std::filesystem::path AssetPaths::Find() {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (const char* env = std::getenv("RAGBRAWL_ASSETS"); env && *env && fs::is_directory(env, ec)) return env;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    fs::path installed = (exe.parent_path() / RAGBRAWL_ASSETS_FROM_BIN).lexically_normal();
    if (fs::is_directory(installed, ec)) return installed;
  }
  return RAGBRAWL_SOURCE_ASSETS;
}

}  // namespace rb

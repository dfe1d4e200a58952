/*
 * Looks up shipped files by binary search in the table from All(), and ends the process with a
 * message when one is unusable.
 */
#include "content/EmbeddedAssets.h"

#include <algorithm>

namespace rb {

std::optional<std::string_view> EmbeddedAssets::Find(std::string_view name) {
  const auto files = All();
  auto it =
      std::lower_bound(files.begin(), files.end(), name, [](const File& f, std::string_view n) { return f.name < n; });
  // The search yields the first name not below the one sought, so a near miss must be ruled out.
  if (it == files.end() || it->name != name) return std::nullopt;
  return it->text;
}

void EmbeddedAssets::Stop(std::string_view name, const std::string& why) {
  const std::string line =
      "The built-in '" + std::string(name) + "' is not usable (" + why + "); this build is broken.";
  Log::Problem(line);
  std::fprintf(stderr, "%s\n", line.c_str());
  std::abort();
}

}  // namespace rb

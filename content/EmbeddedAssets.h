// The shipped files of assets/ as they were when the game was built, for the loaders to fall
// back on: a file that is missing or refused gives the shipped file itself, read through the
// same loader and table, so there is no second copy of the content to drift from the first.
// The bytes come from a source file the build writes from assets/ (cmake/EmbedAssets.cmake).
//
// Ownership: static data that lives as long as the program.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "content/AssetSchema.h"
#include "platform/Engine.h"
#include "platform/Json.h"

namespace rb {

struct EmbeddedAssets {
  struct File {
    std::string_view name;  // relative to assets/: "ninja.json", "poses/guard.json"
    std::string_view text;
  };

  // Every embedded file, sorted by name.
  static std::span<const File> All();
  // The text of the shipped file `name`, or nothing when no such file was built in.
  static std::optional<std::string_view> Find(std::string_view name);

  // The shipped file `name`, checked against its table and made into a value by
  // `read(document, &why)` (an optional). A shipped file that fails is a broken build, not a bad
  // input: the game says which file and why and stops rather than run without its content.
  // The tests read every embedded file this way.
  template <typename Reader>
  static auto Read(std::string_view name, Reader read) {
    std::string why = "it was not built in";
    if (auto text = Find(name)) {
      if (auto doc = json::Parse(*text, &why)) {
        const schema::Node* table = schema::ForFile(std::string(name));
        std::optional<std::string> bad = table ? schema::FirstFatal(*table, *doc) : std::nullopt;
        if (bad)
          why = *bad;
        else if (auto value = read(*doc, &why))
          return std::move(*value);
      }
    }
    Stop(name, why);
  }

 private:
  [[noreturn]] static void Stop(std::string_view name, const std::string& why);
};

}  // namespace rb

// The property-list text reader of the remote configuration. It does not parse XML: it cuts
// the text at the <key>, <string> and <integer> tags and pairs keys with values by position,
// which is all the flat dictionaries of the directory and settings documents need.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Engine.h"

namespace rb {

class PlistDataBinary : public Component {
 public:
  using Dictionary = std::map<std::string, std::string>;

  // The first instance created; later ones leave it unchanged.
  static inline Ref<PlistDataBinary> instance;

  void Awake() override;

  // Key text to value text. Nothing, with `error` set, when the document has fewer values than
  // keys or holds a key twice: a document like that cannot be trusted for any of its keys.
  // <true/>, <false/>, <real>, <date>, <data>, arrays and nested dictionaries produce no
  // value and shift the pairing of every later key.
  static std::optional<Dictionary> ManipulateXMLString(std::string_view xmlFile, std::string* error = nullptr);
};

}  // namespace rb

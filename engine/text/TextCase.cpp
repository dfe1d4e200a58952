// ToUpper on ICU's case mapping (the root locale, so no language's special rules apply).
#include "platform/TextCase.h"

#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>

#include <cstdint>

namespace rb {

std::string ToUpper(std::string_view utf8) {
  if (utf8.empty()) return {};
  icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
  text.toUpper(icu::Locale::getRoot());
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace rb

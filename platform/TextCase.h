// Case mapping of UTF-8 text for labels and names the player types: every script, not only
// ASCII ("zoë" -> "ZOË", "σοφία" -> "ΣΟΦΊΑ", "иван" -> "ИВАН", "straße" -> "STRASSE").
#pragma once

#include <string>
#include <string_view>

namespace rb {

// The full Unicode upper-case mapping of the text, locale-independent. Bytes that are not valid
// UTF-8 come back as U+FFFD, so a bad name cannot break a label.
std::string ToUpper(std::string_view utf8);

}  // namespace rb

#include "game/services/PlistDataBinary.h"

#include <array>
#include <vector>

#include "platform/LogText.h"

namespace rb {

namespace {

std::string_view Trim(std::string_view s) {
  constexpr std::string_view ws = " \t\r\n\v\f";
  std::size_t b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

std::string RemoveAll(std::string_view s, std::string_view what) {
  std::string out;
  std::size_t pos = 0;
  while (true) {
    std::size_t hit = s.find(what, pos);
    if (hit == std::string_view::npos) break;
    out.append(s.substr(pos, hit - pos));
    pos = hit + what.size();
  }
  out.append(s.substr(pos));
  return out;
}

// The text cut at every occurrence of any separator; empty pieces are kept. Each separator's
// next occurrence is remembered and searched for again only once the cut has passed it, so the
// text is scanned once per separator: a document with no <integer> at all is not searched to
// its end again for every piece.
std::vector<std::string_view> SplitAtTags(std::string_view text) {
  static constexpr std::array<std::string_view, 3> separators = {"<key>", "<string>", "<integer>"};
  std::array<std::size_t, separators.size()> next{};
  for (std::size_t i = 0; i < separators.size(); ++i) next[i] = text.find(separators[i]);
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    std::size_t best = std::string_view::npos, bestLength = 0;
    for (std::size_t i = 0; i < separators.size(); ++i) {
      // The separators cannot overlap one another, so an occurrence before `start` lay inside
      // the last separator cut and the next one is further on.
      if (next[i] != std::string_view::npos && next[i] < start) next[i] = text.find(separators[i], start);
      if (next[i] < best) {
        best = next[i];
        bestLength = separators[i].size();
      }
    }
    if (best == std::string_view::npos) break;
    pieces.push_back(text.substr(start, best - start));
    start = best + bestLength;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace

void PlistDataBinary::Awake() {
  if (!instance) instance = this;
}

std::optional<PlistDataBinary::Dictionary> PlistDataBinary::ManipulateXMLString(std::string_view xmlFile,
                                                                                std::string* error) {
  std::vector<std::string> keys, values;
  std::string lastValue;
  for (std::string_view piece : SplitAtTags(xmlFile)) {
    if (piece.find("</key>") != std::string_view::npos) keys.emplace_back(Trim(RemoveAll(piece, "</key>")));

    std::string_view closing;
    if (piece.find("</string>") != std::string_view::npos)
      closing = "</string>";
    else if (piece.find("</integer>") != std::string_view::npos)
      closing = "</integer>";
    else
      continue;

    std::string value;
    if (piece.find("</dict>") != std::string_view::npos) {
      // The dictionary's last value, followed by the document's closing tags.
      std::size_t p = piece.find("</");
      value = p > 0 ? std::string(Trim(piece.substr(0, p))) : lastValue;
    } else {
      value = std::string(Trim(RemoveAll(piece, closing)));
      lastValue = value;
    }
    values.push_back(std::move(value));
  }

  if (values.size() < keys.size()) {
    if (error)
      *error = "the document has " + std::to_string(keys.size()) + " keys but only " + std::to_string(values.size()) +
               " string or integer values";
    return std::nullopt;
  }
  Dictionary map;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (!map.emplace(keys[i], values[i]).second) {
      if (error) *error = "the key \"" + LogText::Excerpt(keys[i], 80) + "\" appears more than once";
      return std::nullopt;
    }
  }
  return map;
}

}  // namespace rb

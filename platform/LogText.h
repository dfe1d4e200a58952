// Making outside text safe for a log line: the log holds one line per message, so text from a
// file, a reply or a remote document must not start lines of its own (line breaks), drive the
// terminal that shows standard error (escape codes), or end a line early (a NUL byte).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace rb {

struct LogText {
  // How much of a remote document or other long outside text a log line quotes: a whole
  // settings document of this game, not a flood.
  static constexpr std::size_t kExcerptBytes = 2048;
  // No log line is longer than this; the rest is cut with a note of how much there was.
  static constexpr std::size_t kMaxLineBytes = 16 * 1024;

  // `text` with every control character written as an escape: \n, \r, \0 and \xHH for the C0
  // controls (the tab is kept, the log's own texts use it), DEL and the C1 controls (U+0080 to
  // U+009F, which some terminals obey too). Everything else passes as it is.
  static std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendEscaped(out, text);
    return out;
  }
  // The same, appended to `out` (whose storage a caller may keep from line to line).
  static void AppendEscaped(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      auto c = static_cast<unsigned char>(text[i]);
      if (c == '\t' || (c >= 0x20 && c != 0x7f && c != 0xc2)) {
        out += static_cast<char>(c);
      } else if (c == 0xc2) {
        // U+0080..U+009F are C2 80..C2 9F in UTF-8.
        auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (next >= 0x80 && next <= 0x9f) {
          out += Hex("\\u00", next);
          ++i;
        } else {
          out += static_cast<char>(c);
        }
      } else if (c == '\n') {
        out += "\\n";
      } else if (c == '\r') {
        out += "\\r";
      } else if (c == 0) {
        out += "\\0";
      } else {
        out += Hex("\\x", c);
      }
    }
  }

  // One log line of `raw`: escaped, and cut to kMaxLineBytes with a note of the whole size when
  // it is longer, escapes included.
  static std::string Line(std::string_view raw) {
    std::string line;
    LineInto(line, raw);
    return line;
  }
  // The same into `line`, replacing what it held: a logger that keeps it writes a line without
  // a heap block once the buffer has grown to its lines.
  static void LineInto(std::string& line, std::string_view raw) {
    line.clear();
    AppendEscaped(line, raw.substr(0, kMaxLineBytes));
    if (raw.size() <= kMaxLineBytes && line.size() <= kMaxLineBytes) return;
    std::size_t cut = std::min(line.size(), kMaxLineBytes);
    while (cut > 0 && cut < line.size() && (static_cast<unsigned char>(line[cut]) & 0xc0) == 0x80) --cut;
    line.resize(cut);
    line += "... (" + std::to_string(raw.size()) + " bytes in all)";
  }

  // At most `maxBytes` of `text` (cut at a character boundary), followed by a note of the whole
  // size when something was left out. Not escaped: the log escapes every line it writes.
  static std::string Excerpt(std::string_view text, std::size_t maxBytes = kExcerptBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    std::size_t cut = maxBytes;
    // Back up over UTF-8 continuation bytes so no character is split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "... (" + std::to_string(text.size()) + " bytes in all)";
  }

 private:
  static std::string Hex(const char* prefix, unsigned char c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02x", c);
    return prefix + std::string(buf);
  }
};

}  // namespace rb

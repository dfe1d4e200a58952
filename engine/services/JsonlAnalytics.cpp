#include "engine/services/JsonlAnalytics.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "engine/services/PrivateFiles.h"
#include "platform/Engine.h"
#include "platform/Json.h"
#include "platform/RegularFile.h"

namespace rb {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The bytes a UTF-8 sequence may continue with after `lead`, and how many follow it; zero
// when `lead` starts no sequence (a stray continuation, an overlong or out-of-range lead).
struct Lead {
  int follow = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the first following byte
};
Lead LeadOf(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return {1};
  if (b == 0xE0) return {2, 0xA0, 0xBF};  // no overlong forms
  if (b == 0xED) return {2, 0x80, 0x9F};  // no surrogates
  if (b >= 0xE1 && b <= 0xEF) return {2};
  if (b == 0xF0) return {3, 0x90, 0xBF};
  if (b == 0xF4) return {3, 0x80, 0x8F};  // nothing past U+10FFFF
  if (b >= 0xF1 && b <= 0xF3) return {3};
  return {};
}

// A JSON string body as nlohmann::json writes it with its replacing error handler: quotes,
// backslashes and control characters escaped, other text as it is, and each broken UTF-8
// sequence (up to the byte that breaks it, which is then read again) one U+FFFD.
void AppendEscaped(std::string& out, std::string_view s) {
  std::size_t lastWhole = out.size();  // where the text stands after the last whole character
  int follow = 0;                      // bytes still missing from the current sequence
  unsigned char low = 0x80, high = 0xBF;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (follow > 0) {
      if (b < low || b > high) {
        out.resize(lastWhole);
        out.append(kReplacement);
        lastWhole = out.size();
        follow = 0;
        --i;  // the byte may well start something of its own
        continue;
      }
      out.push_back(static_cast<char>(b));
      low = 0x80;
      high = 0xBF;
      if (--follow == 0) lastWhole = out.size();
      continue;
    }
    if (b >= 0x80) {
      const Lead lead = LeadOf(b);
      if (lead.follow == 0) {
        out.append(kReplacement);
      } else {
        out.push_back(static_cast<char>(b));
        follow = lead.follow;
        low = lead.low;
        high = lead.high;
        continue;
      }
    } else {
      switch (b) {
        case '\b':
          out.append("\\b");
          break;
        case '\t':
          out.append("\\t");
          break;
        case '\n':
          out.append("\\n");
          break;
        case '\f':
          out.append("\\f");
          break;
        case '\r':
          out.append("\\r");
          break;
        case '"':
          out.append("\\\"");
          break;
        case '\\':
          out.append("\\\\");
          break;
        default:
          if (b <= 0x1F) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", b);
            out.append(code, 6);
          } else {
            out.push_back(static_cast<char>(b));
          }
      }
    }
    lastWhole = out.size();
  }
  if (follow > 0) {
    out.resize(lastWhole);
    out.append(kReplacement);
  }
}

void AppendQuoted(std::string& out, std::string_view s) {
  out.push_back('"');
  AppendEscaped(out, s);
  out.push_back('"');
}

void AppendValue(std::string& out, const AnalyticsValue& value) {
  char digits[64];
  if (const int* i = std::get_if<int>(&value)) {
    out.append(digits, std::to_chars(digits, digits + sizeof digits, *i).ptr);
  } else if (const double* d = std::get_if<double>(&value)) {
    // JSON has no NaN or infinity; such a value is written as null rather than a broken line.
    // Finite numbers take the same shortest form the JSON library gives them.
    if (std::isfinite(*d))
      out.append(digits, nlohmann::detail::to_chars(digits, digits + sizeof digits, *d));
    else
      out.append("null");
  } else {
    AppendQuoted(out, std::get<std::string_view>(value));
  }
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

JsonlAnalytics::JsonlAnalytics(std::filesystem::path dataFolder, Clock clock)
    : path_(std::move(dataFolder) / "analytics.jsonl"), clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return std::chrono::system_clock::now(); };
  // Room for a few events, so that the first one of a fight finds the buffer ready.
  buffer_.reserve(1024);
}

JsonlAnalytics::~JsonlAnalytics() { Flush(); }

std::string_view JsonlAnalytics::FormatTime(std::chrono::system_clock::time_point t, char (&text)[64]) {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
  std::time_t seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  const int millis = static_cast<int>(ms - static_cast<long long>(seconds) * 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                              utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
  return {text, n > 0 ? static_cast<std::size_t>(n) : 0};
}

std::string JsonlAnalytics::FormatTime(std::chrono::system_clock::time_point t) {
  char text[64];
  return std::string(FormatTime(t, text));
}

void JsonlAnalytics::AppendLine(std::string& out, std::string_view name, const AnalyticsParams& params,
                                std::string_view time) {
  // The members in key order, as the JSON library's objects keep them.
  out.append("{\"event\":");
  AppendQuoted(out, name);
  out.append(",\"params\":{");
  bool first = true;
  for (const AnalyticsParam& p : params) {
    if (!first) out.push_back(',');
    first = false;
    AppendQuoted(out, p.key);
    out.push_back(':');
    AppendValue(out, p.value);
  }
  out.append("},\"time\":");
  AppendQuoted(out, time);
  out.push_back('}');
}

void JsonlAnalytics::LogEvent(std::string_view name, const AnalyticsParams& params) {
  if (name.empty()) {
    Log::Error("Analytics: an event without a name is not reported.");
    return;
  }
  char time[64];
  AppendLine(buffer_, name, params, FormatTime(clock_(), time));
  buffer_.push_back('\n');
  ++bufferedLines_;
  if (bufferedLines_ >= maxBuffered) Flush();
}

void JsonlAnalytics::Flush() {
  if (bufferedLines_ == 0) return;
  // The player's own events: a new file is 0600, and a missing folder is made 0700 when the
  // file cannot be opened without it.
  // Only a regular file: the open never waits on a FIFO put in its place.
  constexpr int kFlags = O_WRONLY | O_APPEND | O_CREAT;
  int fd = regularfile::Open(path_, kFlags);
  if (fd < 0 && errno == ENOENT && path_.has_parent_path() && PrivateFiles::CreateFolder(path_.parent_path()))
    fd = regularfile::Open(path_, kFlags);
  bool written = fd >= 0 && WriteAll(fd, buffer_);
  if (fd >= 0 && ::close(fd) != 0) written = false;
  if (!written) {
    if (!failing_)
      Log::Problem("Analytics: cannot append to " + path_.string() + "; " + std::to_string(bufferedLines_) +
                   " event(s) are lost.");
    failing_ = true;
  } else {
    failing_ = false;
  }
  // Kept events would only pile up behind a file that cannot be written.
  buffer_.clear();
  bufferedLines_ = 0;
}

}  // namespace rb

/*
 * Builds the game's settings from one or two JSON files, starting from the defaults in Settings.
 * Load() passes each file to LoadFile(), which reads the text, turns overflowing numbers into
 * null, parses it and hands the root object to Apply(). Apply() pulls the fields through a
 * FileReader, which checks each value, writes the accepted ones straight into the shared Settings
 * and logs the bad ones. Because both files write into the same object, the base file must be
 * applied first and the overrides second. A bad file or field costs a log line and never stops the
 * load.
 */
#include "engine/services/Settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "platform/Engine.h"
#include "platform/Json.h"
#include "platform/LogText.h"
#include "platform/RegularFile.h"
#include "platform/UrlResolve.h"

namespace rb {

namespace {

// Reads the fields of one settings file into `out`, one error line per bad field.
class FileReader {
 public:
  // `root` is only borrowed, so the parsed document must outlive the reader. The folder is made
  // absolute so that relative addresses resolve against the settings file's place and not the
  // working directory. It is computed from path_, because `path` has already been moved from.
  FileReader(std::filesystem::path path, const json::Value& root) : path_(std::move(path)), root_(root) {
    std::error_code ec;
    folder_ = std::filesystem::absolute(path_, ec).parent_path();
  }

  void Error(std::string_view field, std::string_view problem) const {
    Log::Problem("Settings file " + path_.string() + ": field \"" + std::string(field) + "\" " + std::string(problem));
  }
  void Problem(std::string_view problem) const {
    Log::Problem("Settings file " + path_.string() + ": " + std::string(problem));
  }

  // Section `name`: an object, or absent. Returns nullptr when absent or of the wrong type.
  const json::Value* Section(std::string_view name) const {
    if (!json::Has(root_, name)) return nullptr;
    const json::Value& v = root_.at(std::string(name));
    if (!v.is_object()) {
      Error(name, "must be an object; its values are ignored.");
      return nullptr;
    }
    return &v;
  }

  // Reads a field of type T from `object` when present; a value of the wrong type is an error
  // that leaves `target` as it was. `accept` may reject a well-typed value with a reason.
  template <class T>
  void Read(const json::Value& object, std::string_view prefix, std::string_view key, T& target, std::string_view what,
            const std::function<bool(const T&)>& accept = {}) const {
    if (!json::Has(object, key)) return;
    // The name as the player finds it in the file: prefix "ads" and key "fillRate" are reported as
    // "ads.fillRate".
    std::string field = prefix.empty() ? std::string(key) : std::string(prefix) + "." + std::string(key);
    auto v = json::TryGet<T>(object, key);
    // The type is checked first, so `accept` only sees a value that was really read; without an
    // `accept` any value of the right type passes.
    if (!v || (accept && !accept(*v))) {
      Error(field, "must be " + std::string(what) + "; the default is kept.");
      return;
    }
    target = *std::move(v);
  }

  // An absent key leaves `target` alone, so an override file need only hold what it changes. A
  // present but bad one clears it, even when the base file had set a good address: unlike Read(),
  // nothing earlier is kept. An empty string resolves to an empty address, which lets an override
  // remove one without an error line.
  void Address(std::string_view key, std::string& target) const {
    if (!json::Has(root_, key)) return;
    auto v = json::TryGet<std::string>(root_, key);
    std::optional<std::string> resolved;
    if (v) resolved = Settings::ResolveAddress(*v, folder_);
    if (!resolved) {
      Error(key, "must be an http://, https:// or file:// address, or a path; it is left empty.");
      target.clear();
      return;
    }
    target = *resolved;
  }

  // An identifier of the ads SDK: of the wrong form it is cleared, so that the ads layer runs
  // without it instead of handing the SDK a value it would reject.
  void Identifier(std::string_view key, std::string& target, bool (*valid)(std::string_view),
                  std::string_view form) const {
    // Both validators accept the empty string, so an override file can blank an identifier
    // quietly.
    if (!json::Has(root_, key)) return;
    auto v = json::TryGet<std::string>(root_, key);
    if (!v || !valid(*v)) {
      Error(key, "must be " + std::string(form) + "; adverts run without it.");
      target.clear();
      return;
    }
    target = *v;
  }

  const json::Value& root() const { return root_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path folder_;
  const json::Value& root_;
};

bool InUnit(const float& v) { return v >= 0.0f && v <= 1.0f; }
// The upper bound also turns away infinity. The parameter is a const reference to match the
// `accept` signature of Read<float>.
bool NonNegative(const float& v) { return v >= 0.0f && v < 1e6f; }

// Checks the shape only, not whether the month or hour is in range. A space may stand in for the
// 'T'. Exactly 16 or 19 characters pass, so "2024-05-01T09:30" is accepted and
// "2024-05-01T09:30:00Z", with 20, is not.
bool IsLocalDateTime(const std::string& s) {
  // YYYY-MM-DDTHH:MM[:SS]
  auto digits = [&](std::size_t from, std::size_t n) {
    if (s.size() < from + n) return false;
    for (std::size_t i = from; i < from + n; ++i)
      if (s[i] < '0' || s[i] > '9') return false;
    return true;
  };
  // The length test must come first: the indexed reads after it rely on at least 16 characters.
  bool base = s.size() >= 16 && digits(0, 4) && s[4] == '-' && digits(5, 2) && s[7] == '-' && digits(8, 2) &&
              (s[10] == 'T' || s[10] == ' ') && digits(11, 2) && s[13] == ':' && digits(14, 2);
  if (!base) return false;
  if (s.size() == 16) return true;
  return s.size() == 19 && s[16] == ':' && digits(17, 2);
}

// Writes only the fields present in this file, so whatever `s` already holds shows through for the
// rest. Keys that match no setting are reported at the end, at the top level only; a stray key
// inside a section passes without a line.
void Apply(Settings& s, const FileReader& r) {
  const json::Value& root = r.root();
  BuildSettings& b = s.build;
  r.Address("directoryUrl", b.directoryUrl);
  r.Address("ipLookupUrl", b.ipLookupUrl);
  r.Address("feedbackFormUrl", b.feedbackFormUrl);
  r.Address("privacyPolicyUrl", b.privacyPolicyUrl);
  r.Address("storePageUrl", b.storePageUrl);
  r.Identifier("adsSdkKey", b.adsSdkKey, &Settings::IsValidSdkKey, "86 letters, digits, '-' or '_'");
  const char* unitForm = "16 lowercase hexadecimal digits";
  r.Identifier("interstitialAdUnitId", b.interstitialAdUnitId, &Settings::IsValidAdUnitId, unitForm);
  r.Identifier("rewardedAdUnitId", b.rewardedAdUnitId, &Settings::IsValidAdUnitId, unitForm);
  r.Identifier("bannerAdUnitId", b.bannerAdUnitId, &Settings::IsValidAdUnitId, unitForm);

  if (const json::Value* ads = r.Section("ads")) {
    AdsSimulationSettings& a = s.ads;
    r.Read<float>(*ads, "ads", "fillRate", a.fillRate, "a number from 0 to 1", InUnit);
    r.Read<float>(*ads, "ads", "loadLatencySeconds", a.loadLatencySeconds, "a number of seconds, 0 or more",
                  NonNegative);
    r.Read<float>(*ads, "ads", "initLatencySeconds", a.initLatencySeconds, "a number of seconds, 0 or more",
                  NonNegative);
    r.Read<float>(*ads, "ads", "advertSeconds", a.advertSeconds, "a number of seconds, 0 or more", NonNegative);
    r.Read<std::string>(*ads, "ads", "watchOutcome", a.watchOutcome, "one of \"watch\", \"close\", \"manual\"",
                        [](const std::string& v) { return v == "watch" || v == "close" || v == "manual"; });
    r.Read<float>(*ads, "ads", "displayFailRate", a.displayFailRate, "a number from 0 to 1", InUnit);
    r.Read<float>(*ads, "ads", "closeButtonSeconds", a.closeButtonSeconds, "a number of seconds, 0 or more",
                  NonNegative);
  }
  if (const json::Value* review = r.Section("review")) {
    ReviewSimulationSettings& v = s.review;
    r.Read<std::string>(*review, "review", "outcome", v.outcome, "one of \"ok\", \"requestFails\", \"launchFails\"",
                        [](const std::string& o) { return o == "ok" || o == "requestFails" || o == "launchFails"; });
    r.Read<float>(*review, "review", "latencySeconds", v.latencySeconds, "a number of seconds, 0 or more", NonNegative);
  }
  if (const json::Value* device = r.Section("device")) {
    DeviceSettings& d = s.device;
    r.Read<bool>(*device, "device", "reachable", d.reachable, "true or false");
    r.Read<std::string>(*device, "device", "clock", d.clock, "empty or a local date-time like 2024-05-01T09:30:00",
                        [](const std::string& c) { return c.empty() || IsLocalDateTime(c); });
  }

  // Must be kept in step with the reads above: a setting read there but not listed here would be
  // applied and still reported as unknown.
  static const char* known[] = {"directoryUrl",
                                "ipLookupUrl",
                                "feedbackFormUrl",
                                "privacyPolicyUrl",
                                "storePageUrl",
                                "adsSdkKey",
                                "interstitialAdUnitId",
                                "rewardedAdUnitId",
                                "bannerAdUnitId",
                                "ads",
                                "review",
                                "device"};
  std::vector<std::string> unknown;
  for (auto it = root.begin(); it != root.end(); ++it) {
    bool found = false;
    for (const char* k : known) found = found || it.key() == k;
    if (!found) unknown.push_back(it.key());
  }
  // One line however many there are: a file of 200,000 stray keys must not write 200,000.
  if (unknown.size() == 1) {
    r.Error(LogText::Excerpt(unknown.front(), 80), "is not a setting of this game; it is ignored.");
  } else if (!unknown.empty()) {
    constexpr std::size_t kNamed = 5;
    std::string names;
    for (std::size_t i = 0; i < std::min(kNamed, unknown.size()); ++i)
      names += (i ? ", \"" : "\"") + LogText::Excerpt(unknown[i], 80) + "\"";
    // With 7 stray keys, five are named and the line ends in "and 2 more".
    if (unknown.size() > kNamed) names += " and " + std::to_string(unknown.size() - kNamed) + " more";
    r.Problem(std::to_string(unknown.size()) + " fields are not settings of this game (" + names +
              "); they are ignored.");
  }
}

// The text with every number too large for a double (1e400) turned into null. The JSON reader
// refuses such a number for the whole document; as null it is one field of the wrong form,
// which is named and falls back to its default while every other field still applies.
std::string WithoutOverflowingNumbers(std::string text) {
  std::string out;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      // An escape is copied as a pair, so that the quote in \" does not end the string early.
      // Losing track here would make digits inside later strings look like numbers.
      if (c == '\\' && i + 1 < text.size()) {
        out += c;
        c = text[++i];
      } else if (c == '"') {
        inString = false;
      }
      out += c;
      continue;
    }
    if (c == '"') inString = true;
    if (c == '-' || (c >= '0' && c <= '9')) {
      std::size_t end = i;
      auto numberChar = [](char d) {
        return (d >= '0' && d <= '9') || d == '-' || d == '+' || d == '.' || d == 'e' || d == 'E';
      };
      while (end < text.size() && numberChar(text[end])) ++end;
      const std::string token = text.substr(i, end - i);
      // strtod gives an infinity of either sign on overflow, so -1e400 becomes null as well. A
      // number too small, such as 1e-400, is not infinite and stays as written. A malformed run
      // like 1-2 is also copied unchanged, for the parser to judge.
      const double v = std::strtod(token.c_str(), nullptr);
      out += std::isinf(v) ? std::string("null") : token;
      // The loop's own ++i then lands on the first character after the number. The run holds at
      // least the character that started it, so this never steps back.
      i = end - 1;
      continue;
    }
    out += c;
  }
  return out;
}

// Every failure here returns before Apply(), so `s` keeps exactly what it held, including the
// values of a file loaded earlier.
void LoadFile(Settings& s, const std::filesystem::path& path) {
  // A settings file is a few hundred bytes; a FIFO or a device in its place is never waited on.
  auto text = regularfile::Read(path, 16u << 20);
  if (!text) {
    Log::Problem("Settings file " + path.string() + " cannot be read; its values are not applied.");
    return;
  }
  std::string parseError;
  auto root = json::Parse(WithoutOverflowingNumbers(*text), &parseError);
  if (!root || !root->is_object()) {
    Log::Problem("Settings file " + path.string() + " is not a JSON object" +
                 (parseError.empty() ? std::string() : " (" + parseError + ")") + "; its values are not applied.");
    return;
  }
  // The reader is a temporary that lives until Apply() returns, while `root` stays alive in this
  // function, so the borrowed reference holds.
  Apply(s, FileReader(path, *root));
}

}  // namespace

// The order decides who wins: a field given in both files ends with the value from `overrides`. An
// empty `overrides` path means there is no second file, whereas a path that cannot be read gets an
// error line. `base` is tried in any case.
Settings Settings::Load(const std::filesystem::path& base, const std::filesystem::path& overrides) {
  Settings s;
  LoadFile(s, base);
  if (!overrides.empty()) LoadFile(s, overrides);
  return s;
}

// An empty result and nullopt differ: the first means no address was set and is valid, the second
// that the scheme is not accepted. A value without a scheme is taken as a path, so "help.html" in
// a file under /opt/game becomes the address of /opt/game/help.html.
std::optional<std::string> Settings::ResolveAddress(std::string_view value, const std::filesystem::path& folder) {
  if (value.empty()) return std::string();
  std::string scheme = url::Scheme(value);
  if (scheme.empty()) {
    // The braces matter: with parentheses this line would declare a function.
    std::filesystem::path p{std::string(value)};
    return url::FromPath(p.is_absolute() ? p : folder / p);
  }
  if (scheme == "http" || scheme == "https" || scheme == "file") return std::string(value);
  return std::nullopt;
}

// Empty counts as valid because it stands for "not set"; any other length than 86 fails before the
// characters are looked at.
bool Settings::IsValidSdkKey(std::string_view key) {
  if (key.empty()) return true;
  if (key.size() != 86) return false;
  for (char c : key) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Like the key, a unit may be empty. Capitals are refused: "0123456789abcdef" passes and
// "0123456789ABCDEF" does not.
bool Settings::IsValidAdUnitId(std::string_view unit) {
  if (unit.empty()) return true;
  if (unit.size() != 16) return false;
  for (char c : unit)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace rb

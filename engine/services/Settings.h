// Settings of the build and of the simulated platform services, read at start from
// assets/settings.json and an optional --settings file that overrides it field by field.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/BuildSettings.h"

namespace rb {

// How the simulated ads mediation SDK behaves.
struct AdsSimulationSettings {
  float fillRate = 1.0f;             // chance that a load succeeds, 0..1
  float loadLatencySeconds = 1.0f;   // real seconds on the engine clock from load to result
  float initLatencySeconds = 0.5f;   // from initialise to the end-of-initialisation event
  float advertSeconds = 5.0f;        // length of a shown advert
  // "watch": an advert plays to its end unless closed; "close": closed early by itself after
  // one second; "manual": stays up until the player closes it or it ends.
  std::string watchOutcome = "watch";
  float displayFailRate = 0.0f;      // chance that a ready advert fails to display
  float closeButtonSeconds = 0.0f;   // how long a shown advert runs before its close button appears
};

// How the simulated store-review flow answers.
struct ReviewSimulationSettings {
  // "ok": request and launch succeed; "requestFails"; "launchFails".
  std::string outcome = "ok";
  float latencySeconds = 0.3f;
};

struct DeviceSettings {
  bool reachable = true;     // reported network reachability
  std::string clock;         // empty: the real local clock; else an ISO-8601 local date-time to start from
};

struct Settings {
  BuildSettings build;
  AdsSimulationSettings ads;
  ReviewSimulationSettings review;
  DeviceSettings device;

  // Loads `base` and then, when given, `overrides` on top. A malformed file or a field of the
  // wrong form gets one error line naming it and keeps the safe default. Relative addresses
  // resolve against the folder of the file that holds them.
  static Settings Load(const std::filesystem::path& base, const std::filesystem::path& overrides = {});

  // An address as a settings file or the command line gives it: empty stays empty; a value
  // with an http, https or file scheme is kept; a value with no scheme is a file path, made
  // absolute against `folder`, as a file:// URL. Nothing for any other scheme.
  static std::optional<std::string> ResolveAddress(std::string_view value, const std::filesystem::path& folder);

  // The forms the ads mediation SDK accepts (an empty value means "no ads" and is accepted).
  static bool IsValidSdkKey(std::string_view key);     // 86 of [A-Za-z0-9_-]
  static bool IsValidAdUnitId(std::string_view unit);  // 16 lowercase hexadecimal digits
};

}  // namespace rb

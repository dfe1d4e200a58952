// Addresses and identifiers that a deployment sets in its settings file. The game reads them;
// the runtime fills them at start from assets/settings.json and the command line.
#pragma once

#include <string>

namespace rb {

struct BuildSettings {
  std::string directoryUrl;      // remote directory document
  std::string ipLookupUrl;       // IP-geolocation service; empty: no lookup service
  std::string feedbackFormUrl;   // feedback web form
  std::string privacyPolicyUrl;  // privacy-policy page
  std::string storePageUrl;      // the game's store page
  std::string adsSdkKey;         // 86 characters
  std::string interstitialAdUnitId;  // 16 lowercase hexadecimal digits
  std::string rewardedAdUnitId;
  std::string bannerAdUnitId;

  static BuildSettings& Current() {
    static BuildSettings settings;
    return settings;
  }
};

}  // namespace rb

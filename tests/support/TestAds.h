// The simulated ads SDK made quick for tests, and build settings that name valid advert units.
#pragma once

#include <string>

#include "engine/services/SimulatedAdsSdk.h"
#include "platform/BuildSettings.h"

namespace rb::test {

inline constexpr const char* kInterstitialUnit = "00000000000000a1";
inline constexpr const char* kRewardedUnit = "00000000000000b2";
inline constexpr const char* kBannerUnit = "00000000000000c3";

// Latencies a test steps through in a few game seconds: the SDK is up after 0.5 s, an advert
// loads in 1 s and plays for 3 s.
inline AdsSimulationSettings QuickAds() {
  AdsSimulationSettings s;
  s.initLatencySeconds = 0.5f;
  s.loadLatencySeconds = 1.0f;
  s.advertSeconds = 3.0f;
  return s;
}

// Points the build settings at an SDK key and the units above for as long as it lives.
class TestAdUnits {
 public:
  TestAdUnits() : saved_(BuildSettings::Current()) {
    BuildSettings& b = BuildSettings::Current();
    b.adsSdkKey = std::string(86, 'k');
    b.interstitialAdUnitId = kInterstitialUnit;
    b.rewardedAdUnitId = kRewardedUnit;
    b.bannerAdUnitId = kBannerUnit;
  }
  ~TestAdUnits() { BuildSettings::Current() = saved_; }
  TestAdUnits(const TestAdUnits&) = delete;
  TestAdUnits& operator=(const TestAdUnits&) = delete;

 private:
  BuildSettings saved_;
};

}  // namespace rb::test

// The game's only door to the ads mediation SDK. It starts the SDK, keeps one interstitial and
// one rewarded advert loaded (reloading after every show, retrying failed loads after 2, 4, 8,
// 16, 32 and then 64 seconds), and offers the interstitial moments (pause, lost fight, won
// fight, the counted pop-up), rewarded adverts that run a caller's action when the reward is
// granted, and a banner toggle.
//
// The first AdsHandler created wins and survives scene loads; later ones remove their object
// and stay inert. Every SDK event arrives on the main loop, so handlers touch the scene and the
// store directly. The SDK key and unit identifiers are taken from BuildSettings at creation.
// The banner is set up by the first ShowBannerAd (the start sequence never sets it up), so that
// the toggle has a banner to show.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "game/core/PersistentSingleton.h"
#include "platform/Ads.h"
#include "platform/Engine.h"

namespace rb {

class AdsHandler : public PersistentSingleton<AdsHandler> {
 public:
  AdsHandler();

  // Whether the device had a network connection when the handler was created; recorded only.
  bool internetAwailable = false;
  // The reward action of the last rewarded request.
  std::function<void()> rewardedCallBack;
  const std::string sdkKey;
  const std::string InterstitialAdUnitId;
  // The authoring data may replace the built-in default before the handler starts.
  std::string RewardedAdUnitId;
  const std::string BannerAdUnitId;
  // The panel shown when a rewarded advert is asked for and none is ready; may be empty.
  Ref<GameObject> AdsNotFound;
  // Placement names; nothing reads them.
  const std::array<std::string, 7> pStrings{"popupStatic",   "rewardedVideo", "pauseStatic",  "gameLoseStatic",
                                            "gameWinStatic", "gameWinVideo",  "showBannerAdd"};
  int interstitialRetryAttempt = 0;
  int rewardedRetryAttempt = 0;
  bool isBannerShowing = false;
  Ref<Transform> canvasTransform;

  void Awake() override;
  void Start() override;

  // Interstitial moments, each switched by its store key (only 1 lets it through).
  void ShowAdsAtPause();
  void ShowAdsAtLose();
  void ShowAdsAtGameWin();
  // Every fifth call, counted across runs, while the pop-up switch is 1.
  void ShowPopupsAds();
  // Runs `action` once when the reward of the advert shown now is granted; never when the
  // advert is closed early, fails to show or none is ready (then AdsNotFound is shown).
  // `reward` names what the action pays ("+100 COINS"); the advert's screen shows it.
  void ShowRewardedAds(std::function<void()> action, const std::string& reward = {});
  // Runs the stored reward action, if any (for authoring-time bindings).
  void RewardPlayer();
  // Sets the banner up on the first call (it shows once loaded); toggles it afterwards.
  void ShowBannerAd();

  // Whether the SDK has a rewarded advert ready for the shared instance's unit; asking has no
  // side effect. False without an instance or an SDK.
  static bool IsRewardedAdReady();

  void InitializeInterstitialAds();
  void InitializeRewardedAds();
  void InitializeBannerAds();
  void LoadInterstitial();
  void LoadRewardedAd();
  void ShowInterstitial();
  // True when no advert was shown.
  bool ShowRewardedAd(const std::string& reward = {});
  void ToggleBannerVisibility();

  // The wait before the next load after `failures` failures in a row.
  static float RetryDelaySeconds(int failures);

 private:
  void OnSdkInitialized();
  bool IsInstance() const { return Instance() == this; }
  void RetryLoad(const char* name, int failures, void (AdsHandler::*load)());

  std::vector<AdsConnection> connections_;
  bool adsSetUp_ = false;
  bool bannerHandlersAttached_ = false;
  bool bannerSetUp_ = false;
};

}  // namespace rb

/*
 * Drives the ads SDK through event subscriptions. Start hooks the SDK's initialized event, and
 * OnSdkInitialized then attaches the interstitial and rewarded handlers and asks for the first
 * load of each. From there the events keep the cycle going: a hidden advert or a failed display
 * asks for a new load at once, a failed load schedules a delayed one. A rewarded request and its
 * reward event meet in rewardedCallBack, which has to be set before the advert is shown. The
 * banner stays outside this cycle and is set up on demand.
 */
#include "game/services/AdsHandler.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "game/core/SharedPref.h"
#include "game/core/StoredValues.h"
#include "platform/BuildSettings.h"
#include "platform/Device.h"
#include "platform/Store.h"

namespace rb {

namespace {

// The line of a failed load or display, formatted in place: joining strings would take a heap
// block in the frame of every failure.
void LogFailure(const char* what, const AdsError& error) {
  char line[128];
  std::snprintf(line, sizeof line, "%s with error code: %s", what, AdsErrorCodeName(error.code));
  Log::Info(line);
}

}  // namespace

AdsHandler::AdsHandler()
    : sdkKey(BuildSettings::Current().adsSdkKey),
      InterstitialAdUnitId(BuildSettings::Current().interstitialAdUnitId),
      RewardedAdUnitId(BuildSettings::Current().rewardedAdUnitId),
      BannerAdUnitId(BuildSettings::Current().bannerAdUnitId) {}

void AdsHandler::Awake() {
  PersistentSingleton<AdsHandler>::Awake();
  // The base Awake runs before this test so that the test sees which handler became the instance;
  // a duplicate keeps internetAwailable at false.
  if (!IsInstance()) return;
  const Device* device = Device::TryGet();
  internetAwailable = device && device->IsReachable();
}

void AdsHandler::Start() {
  // A duplicate is only waiting for the end of the frame to go; it must not start the SDK.
  if (!IsInstance()) return;
  Ads* ads = Ads::TryGet();
  if (!ads) {
    Log::Error("AdsHandler: no ads SDK is installed; no adverts will be shown.");
    return;
  }
  // Connected before InitializeSdk is called, so the announcement is caught even if it comes
  // during that call.
  connections_.push_back(ads->sdkInitialized.Connect([this](const SdkConfiguration&) { OnSdkInitialized(); }));
  ads->SetSdkKey(sdkKey);
  // An SDK started earlier in the run does not announce itself a second time.
  if (ads->IsInitialized())
    OnSdkInitialized();
  else
    ads->InitializeSdk();
}

void AdsHandler::OnSdkInitialized() {
  // Both the event and the direct call in Start lead here. A second pass would connect every
  // handler twice, and one failed load would then count as two.
  if (adsSetUp_) return;
  adsSetUp_ = true;
  Log::Info("Ads SDK initialized");
  InitializeInterstitialAds();
  InitializeRewardedAds();
}

// The wait doubles with each failure: 1 gives 1 << 1 = 2 seconds, 3 gives 8, and 9 is clamped to 6
// and gives 64. The clamp also keeps the shift within the range of an int however long the
// failures go on.
float AdsHandler::RetryDelaySeconds(int failures) { return static_cast<float>(1 << std::clamp(failures, 1, 6)); }

// The name identifies the pending call for both CancelInvoke and Invoke. Interstitial and rewarded
// loads pass different names, so neither cancels the other's retry.
void AdsHandler::RetryLoad(const char* name, int failures, void (AdsHandler::*load)()) {
  // One retry pending at a time: a load asked for in between must not add a second one.
  CancelInvoke(name);
  Invoke(name, RetryDelaySeconds(failures), [this, load] { (this->*load)(); });
}

// ---------------------------------------------------------------------------------------------
// Interstitials

void AdsHandler::InitializeInterstitialAds() {
  Ads* ads = Ads::TryGet();
  if (!ads) return;
  AdsUnitEvents& ev = ads->interstitial;
  connections_.push_back(ev.loaded.Connect([this](const AdInfo&) {
    Log::Info("Interstitial loaded");
    // After a success the next failure starts again from the shortest wait.
    interstitialRetryAttempt = 0;
  }));
  connections_.push_back(ev.loadFailed.Connect([this](const std::string&, const AdsError& error) {
    // Counted before the retry is scheduled, so the first failure passes 1 and waits 2 seconds.
    ++interstitialRetryAttempt;
    LogFailure("Interstitial failed to load", error);
    RetryLoad("LoadInterstitial", interstitialRetryAttempt, &AdsHandler::LoadInterstitial);
  }));
  connections_.push_back(ev.displayFailed.Connect([this](const AdInfo&, const AdsError& error) {
    LogFailure("Interstitial failed to display", error);
    LoadInterstitial();
  }));
  connections_.push_back(ev.hidden.Connect([this](const AdInfo&) {
    Log::Info("Interstitial dismissed");
    LoadInterstitial();
  }));
  connections_.push_back(ev.revenuePaid.Connect([](const AdInfo&) { Log::Info("Interstitial revenue paid"); }));
  // Asked for only after the handlers are connected, so the outcome of this first load reaches
  // them.
  LoadInterstitial();
}

void AdsHandler::LoadInterstitial() {
  if (Ads* ads = Ads::TryGet()) ads->LoadInterstitial(InterstitialAdUnitId);
}

void AdsHandler::ShowInterstitial() {
  Ads* ads = Ads::TryGet();
  // When nothing is ready the moment passes without an advert and without a new load; loading is
  // left to the event handlers.
  if (ads && ads->IsInterstitialReady(InterstitialAdUnitId)) ads->ShowInterstitial(InterstitialAdUnitId);
}

void AdsHandler::ShowAdsAtPause() {
  // PlistDrixControler::SetPrefValues writes this switch and those of the other moments. They are
  // read from the store at each call, so new remote settings count from the next one.
  if (Store::Get().GetInt(SharedPref::CanShowPauseAds) == 1) ShowInterstitial();
}

void AdsHandler::ShowAdsAtLose() {
  if (Store::Get().GetInt(SharedPref::CanShowGameLossAds) == 1) ShowInterstitial();
}

void AdsHandler::ShowAdsAtGameWin() {
  const int canShow = Store::Get().GetInt(SharedPref::CanShowGameWinAds);
  char line[48];  // formatted in place: this runs after every win
  // The fixed text takes 16 characters and an int at most 11, so with the terminator 28 of the 48
  // bytes are enough.
  std::snprintf(line, sizeof line, " can show win = %d", canShow);
  Log::Error(line);
  if (canShow == 1) ShowInterstitial();
}

void AdsHandler::ShowPopupsAds() {
  Store& store = Store::Get();
  // Leaving here keeps the count unchanged, so calls made while the switch is off do not bring the
  // next advert closer.
  if (store.GetInt(SharedPref::CanShowPopupAds) != 1) return;
  const int count = StoredValues::Add(SharedPref::PopupAdsSkipCount, 1);
  // Counts 5, 10 and 15 ask for an advert, 6 to 9 do not. A fifth call that finds none ready is
  // still used up, and the next chance comes five calls later.
  if (count % 5 == 0) ShowInterstitial();
}

// ---------------------------------------------------------------------------------------------
// Rewarded adverts

void AdsHandler::InitializeRewardedAds() {
  Ads* ads = Ads::TryGet();
  if (!ads) return;
  AdsUnitEvents& ev = ads->rewarded;
  connections_.push_back(ev.loaded.Connect([this](const AdInfo&) {
    Log::Info("Rewarded ad loaded");
    rewardedRetryAttempt = 0;
  }));
  connections_.push_back(ev.loadFailed.Connect([this](const std::string&, const AdsError& error) {
    ++rewardedRetryAttempt;
    LogFailure("Rewarded ad failed to load", error);
    RetryLoad("LoadRewardedAd", rewardedRetryAttempt, &AdsHandler::LoadRewardedAd);
  }));
  connections_.push_back(ev.displayFailed.Connect([this](const AdInfo&, const AdsError& error) {
    LogFailure("Rewarded ad failed to display", error);
    LoadRewardedAd();
  }));
  connections_.push_back(ev.displayed.Connect([](const AdInfo&) { Log::Info("Rewarded ad displayed"); }));
  connections_.push_back(ev.clicked.Connect([](const AdInfo&) { Log::Info("Rewarded ad clicked"); }));
  connections_.push_back(ev.hidden.Connect([this](const AdInfo&) {
    Log::Info("Rewarded ad dismissed");
    LoadRewardedAd();
  }));
  connections_.push_back(ev.rewardReceived.Connect([this](const AdInfo&, const AdReward&) {
    // The last request's action is paid and stays stored. It runs moved out (a copy would
    // take a heap block), since the action may itself ask for the next rewarded advert and
    // replace the stored one; unless it did, it goes back afterwards.
    std::function<void()> action = std::exchange(rewardedCallBack, nullptr);
    if (action) action();
    if (!rewardedCallBack) rewardedCallBack = std::move(action);
    Log::Error("Rewarded ad received reward");
  }));
  connections_.push_back(ev.revenuePaid.Connect([](const AdInfo&) { Log::Info("Rewarded ad revenue paid"); }));
  LoadRewardedAd();
}

void AdsHandler::LoadRewardedAd() {
  if (Ads* ads = Ads::TryGet()) ads->LoadRewardedAd(RewardedAdUnitId);
}

bool AdsHandler::ShowRewardedAd(const std::string& reward) {
  Ads* ads = Ads::TryGet();
  if (!ads) return true;
  if (ads->IsRewardedAdReady(RewardedAdUnitId)) {
    ads->ShowRewardedAd(RewardedAdUnitId, {}, reward);
    return false;
  }
  // The load is not waited for: it can only serve a later request, so this one still reports that
  // nothing was shown.
  LoadRewardedAd();
  return true;
}

void AdsHandler::ShowRewardedAds(std::function<void()> action, const std::string& reward) {
  // Stored before the advert is shown, so the reward event finds this request's action. It
  // replaces the earlier action even when no advert turns out to be ready.
  rewardedCallBack = std::move(action);
  const bool noneShown = ShowRewardedAd(reward);
  GameObject* canvas = GameObject::Find("Canvas");
  canvasTransform = canvas ? &canvas->transform() : nullptr;
  if (noneShown && AdsNotFound) AdsNotFound->SetActive(true);
}

void AdsHandler::RewardPlayer() {
  if (rewardedCallBack) rewardedCallBack();
}

bool AdsHandler::IsRewardedAdReady() {
  AdsHandler* handler = Instance();
  Ads* ads = Ads::TryGet();
  // Uses the handler's own unit identifier, since the authoring data may have replaced the one
  // from BuildSettings.
  return handler && ads && ads->IsRewardedAdReady(handler->RewardedAdUnitId);
}

// ---------------------------------------------------------------------------------------------
// Banner

void AdsHandler::InitializeBannerAds() {
  Ads* ads = Ads::TryGet();
  if (!ads) return;
  // Setup runs again after a failed load, but the handlers must be connected once: with two loaded
  // handlers a single load would toggle twice and leave the banner hidden.
  if (!bannerHandlersAttached_) {
    bannerHandlersAttached_ = true;
    AdsUnitEvents& ev = ads->banner;
    connections_.push_back(ev.loaded.Connect([this](const AdInfo&) {
      ToggleBannerVisibility();
      Log::Info("Banner ad loaded");
    }));
    connections_.push_back(ev.loadFailed.Connect([this](const std::string&, const AdsError& error) {
      // Not retried by itself; the next ShowBannerAd sets the banner up anew.
      bannerSetUp_ = false;
      LogFailure("Banner ad failed to load", error);
    }));
    connections_.push_back(ev.clicked.Connect([](const AdInfo&) { Log::Info("Banner ad clicked"); }));
    connections_.push_back(ev.revenuePaid.Connect([](const AdInfo&) { Log::Info("Banner ad revenue paid"); }));
  }
  // Set before CreateBanner, so that a failure reported during that call can clear it without
  // being overwritten.
  bannerSetUp_ = true;
  ads->CreateBanner(BannerAdUnitId, BannerPosition::BottomCenter);
  ads->SetBannerBackgroundColor(BannerAdUnitId, Color::Clear());
}

void AdsHandler::ShowBannerAd() {
  if (!bannerSetUp_)
    InitializeBannerAds();
  else
    ToggleBannerVisibility();
}

// Goes by the handler's own flag and does not ask the SDK: with isBannerShowing false it shows the
// banner and sets the flag, and the next call hides it and clears the flag.
void AdsHandler::ToggleBannerVisibility() {
  Log::Error(isBannerShowing ? "True" : "False");
  if (Ads* ads = Ads::TryGet()) {
    if (isBannerShowing)
      ads->HideBanner(BannerAdUnitId);
    else
      ads->ShowBanner(BannerAdUnitId);
  }
  isBannerShowing = !isBannerShowing;
}

}  // namespace rb

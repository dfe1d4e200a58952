// An ads mediation SDK for a platform that has none. It behaves like a real one: loads take a
// latency and fail at the configured rate with named error codes (NoNetwork while the device
// service reports no connection), a shown advert runs for its length and can be closed early
// (no reward) or watched to the end (reward, then hidden), and every event is delivered from
// Update() on the main loop.
//
// It runs on the engine clock (Time::unscaledTime), never the wall clock, and draws from its
// own random stream seeded by the runtime, so a seeded run repeats exactly. It never pauses
// the game: an advert on screen is only a state the window draws over the running scene.
//
// The runtime installs it (Ads::Install) and calls Update() once per frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/services/Settings.h"
#include "platform/Ads.h"

namespace rb {

class SimulatedAdsSdk final : public Ads {
 public:
  SimulatedAdsSdk(AdsSimulationSettings settings, std::uint64_t seed);

  // Moves time-driven work on and delivers the events that are due. Main loop, once per frame.
  void Update();

  // May be changed at any time; applies to loads and shows started afterwards.
  AdsSimulationSettings settings;

  // Every load asked of the SDK, in order, for tests and diagnostics.
  struct LoadCall {
    AdKind kind;
    std::string adUnitId;
    double time;  // engine clock
  };
  const std::vector<LoadCall>& loadCalls() const { return loadCalls_; }
  int showCount() const { return showCount_; }

  void SetSdkKey(std::string key) override;
  void InitializeSdk() override;
  bool IsInitialized() const override { return initState_ == InitState::Done; }

  void LoadInterstitial(const std::string& adUnitId) override;
  bool IsInterstitialReady(const std::string& adUnitId) const override;
  void ShowInterstitial(const std::string& adUnitId, const std::string& placement = {}) override;

  void LoadRewardedAd(const std::string& adUnitId) override;
  bool IsRewardedAdReady(const std::string& adUnitId) const override;
  void ShowRewardedAd(const std::string& adUnitId, const std::string& placement = {}) override;

  void CreateBanner(const std::string& adUnitId, BannerPosition position) override;
  void SetBannerBackgroundColor(const std::string& adUnitId, Color color) override;
  void ShowBanner(const std::string& adUnitId) override;
  void HideBanner(const std::string& adUnitId) override;
  bool IsBannerVisible(const std::string& adUnitId) const override;

  using Ads::CurrentAdvert;
  bool CurrentAdvert(ShownAdvert& out) const override;
  bool CloseShownAd() override;

 private:
  enum class InitState { NotStarted, Pending, Done, Failed };
  enum class UnitState { Idle, Loading, Ready };
  struct Unit {
    UnitState state = UnitState::Idle;
    std::uint64_t generation = 0;  // invalidates a pending load result when the unit changes
  };
  struct Banner {
    BannerPosition position = BannerPosition::BottomCenter;
    Color background = Color::Clear();
    bool loaded = false;
    bool wantVisible = false;
  };
  struct Showing {
    AdInfo info;
    double start = 0.0;
    double length = 0.0;
    std::string outcome;  // the watch outcome when it was shown
    bool finished = false;
    bool announced = false;  // "displayed" was delivered
  };
  struct Timed {
    double due;
    std::uint64_t order;
    std::function<void()> fire;
  };
  // The advert on screen, if any, in storage kept from one advert to the next: an advert shown
  // at a knock-out, in the middle of a physics step, copies its texts into room they had.
  class OnScreen {
   public:
    explicit operator bool() const { return on_; }
    Showing* operator->() { return &showing_; }
    const Showing* operator->() const { return &showing_; }
    Showing& Start() {
      on_ = true;
      return showing_;
    }
    void reset() { on_ = false; }
    void Reserve(std::size_t idRoom) { showing_.info.adUnitId.reserve(idRoom); }

   private:
    Showing showing_;
    bool on_ = false;
  };
  // Adverts shown whose "displayed" is still to be delivered, oldest first. One is on screen
  // at a time, so more than one waits only when an advert closes and the next shows within a
  // frame; past kAnnouncing the event takes its own copy of the advert as before.
  static constexpr std::size_t kAnnouncing = 4;
  static constexpr std::size_t kUnitIdRoom = 32;
  struct Announcing {
    std::array<AdInfo, kAnnouncing> infos;
    std::size_t first = 0, count = 0;
  };

  double Now() const;
  double NextUnit();  // [0, 1)
  void At(double due, std::function<void()> fire);
  void Soon(std::function<void()> fire) { At(Now(), std::move(fire)); }
  AdsUnitEvents& EventsOf(AdKind kind);
  std::map<std::string, Unit>& UnitsOf(AdKind kind);
  void Load(AdKind kind, const std::string& adUnitId);
  bool IsReady(AdKind kind, const std::string& adUnitId) const;
  void Show(AdKind kind, const std::string& adUnitId, const std::string& placement);
  AdsError LoadFailure();
  AdInfo Info(AdKind kind, const std::string& adUnitId, const std::string& placement = {}) const;
  static void FillInfo(AdInfo& info, AdKind kind, const std::string& adUnitId, const std::string& placement);
  void Announce(const AdInfo& info);
  void Deliver(const AdInfo& info);
  void AdvanceShowing();
  void FinishShowing();
  void HideShowing();

  std::string sdkKey_;
  InitState initState_ = InitState::NotStarted;
  std::map<std::string, Unit> interstitials_;
  std::map<std::string, Unit> rewardedUnits_;
  std::map<std::string, Banner> banners_;
  OnScreen showing_;
  Announcing announcing_;
  AdInfo showInfo_;    // the advert being asked for
  AdInfo hiddenInfo_;  // the advert whose "hidden" is being delivered
  std::vector<Timed> timeline_;
  std::vector<Timed> due_;  // kept between frames, so that delivering events needs no new list
  std::uint64_t nextOrder_ = 0;
  std::uint64_t random_;
  std::vector<LoadCall> loadCalls_;
  int showCount_ = 0;
};

}  // namespace rb

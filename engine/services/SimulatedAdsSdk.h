// An ads mediation SDK for a platform that has none. It behaves like a real one: loads take a
// latency and fail at the configured rate with named error codes (NoNetwork while the device
// service reports no connection), a shown advert runs for its length and can be closed early
// (no reward) or watched to the end (reward, then hidden), and every event is delivered from
// Update() on the main loop.
//
// It runs on the engine clock (Time::unscaledTime), never the wall clock, and draws from its
// own random stream seeded by the runtime, so a seeded run repeats exactly. It never pauses
// the game itself: the window's advert screen (engine/ui/AdvertScreen) draws the advert on
// screen and holds the game beneath it.
//
// The runtime installs it (Ads::Install) and calls Update() once per frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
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

  // The loads asked of the SDK, oldest first, for tests and diagnostics: every one of a run's
  // first kLoadHistory, and at least the last kLoadHistory / 2 after that (a long run keeps
  // the newest half each time the list fills, so that recording a load takes no heap block).
  struct LoadCall {
    AdKind kind = AdKind::Interstitial;
    std::string adUnitId;
    double time = 0.0;  // engine clock
  };
  static constexpr std::size_t kLoadHistory = 256;
  std::span<const LoadCall> loadCalls() const { return {loadCalls_.data(), loadCallCount_}; }
  int showCount() const { return showCount_; }

  void SetSdkKey(std::string key) override;
  void InitializeSdk() override;
  bool IsInitialized() const override { return initState_ == InitState::Done; }

  void LoadInterstitial(const std::string& adUnitId) override;
  bool IsInterstitialReady(const std::string& adUnitId) const override;
  void ShowInterstitial(const std::string& adUnitId, const std::string& placement = {}) override;

  void LoadRewardedAd(const std::string& adUnitId) override;
  bool IsRewardedAdReady(const std::string& adUnitId) const override;
  void ShowRewardedAd(const std::string& adUnitId, const std::string& placement = {},
                      const std::string& customData = {}) override;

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
    std::string customData;
    bool finished = false;
    bool announced = false;  // "displayed" was delivered
  };
  // One event waiting for its time, as a record of what it delivers rather than a closure:
  // records are kept and reused, their texts assigned into room they already have, so that the
  // adverts between levels and the loads after them take no heap blocks.
  struct Timed {
    enum class What {
      Initialized,    // sdkInitialized
      LoadFailed,     // loadFailed of `kind` for `adUnitId` with `error`, the load refused
      LoadResult,     // the end of a load of `kind`: loaded or loadFailed, if `generation` holds
      DisplayFailed,  // displayFailed of `info` with `error`
      Displayed,      // displayed and revenuePaid of `info`
      Closed,         // the reward when `grant`, then hidden, of `info`
      BannerFailed,   // banner loadFailed for `adUnitId` with `error`, the creation refused
      BannerResult,   // the end of a banner's load: loaded and revenuePaid, or loadFailed
    };
    double due = 0.0;
    std::uint64_t order = 0;
    What what = What::Initialized;
    AdKind kind = AdKind::Interstitial;
    std::string adUnitId;
    AdInfo info;
    AdsError error;
    std::uint64_t generation = 0;
    bool filled = false;
    bool grant = false;
    double revenue = 0.0;
  };
  // A failure's code and text, chosen before the record that carries it exists.
  struct Failure {
    AdsErrorCode code = AdsErrorCode::Unspecified;
    const char* message = "";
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
    void Reserve(std::size_t idRoom, std::size_t textRoom) {
      showing_.info.adUnitId.reserve(idRoom);
      showing_.customData.reserve(textRoom);
    }

   private:
    Showing showing_;
    bool on_ = false;
  };
  static constexpr std::size_t kUnitIdRoom = 32;
  static constexpr std::size_t kTextRoom = 64;  // error messages and placements
  // Records made at construction: more are in flight only when many loads and shows are
  // asked for within one latency.
  static constexpr std::size_t kRecords = 8;

  double Now() const;
  double NextUnit();  // [0, 1)
  // A record, due at `due` and delivered after every record due no later and scheduled
  // before it; its fields other than the schedule keep what their last use left.
  Timed& At(double due, Timed::What what);
  Timed& Soon(Timed::What what) { return At(Now(), what); }
  void Fire(Timed& t);
  static std::unique_ptr<Timed> NewRecord();
  static void SetError(AdsError& error, Failure failure);
  void RecordLoad(AdKind kind, const std::string& adUnitId);
  AdsUnitEvents& EventsOf(AdKind kind);
  std::map<std::string, Unit>& UnitsOf(AdKind kind);
  void Load(AdKind kind, const std::string& adUnitId);
  bool IsReady(AdKind kind, const std::string& adUnitId) const;
  void Show(AdKind kind, const std::string& adUnitId, const std::string& placement, const std::string& customData = {});
  Failure LoadFailure();
  static void FillInfo(AdInfo& info, AdKind kind, const std::string& adUnitId, const std::string& placement = {});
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
  AdInfo showInfo_;                              // the advert being asked for
  AdInfo hiddenInfo_;                            // the advert whose "hidden" is being delivered
  AdInfo rewardInfo_;                            // the advert whose reward is being delivered
  std::vector<std::unique_ptr<Timed>> records_;  // every record, in flight or free
  std::vector<Timed*> free_;
  std::vector<Timed*> timeline_;
  std::vector<Timed*> due_;  // kept between frames, so that delivering events needs no new list
  std::uint64_t nextOrder_ = 0;
  std::uint64_t random_;
  std::vector<LoadCall> loadCalls_;  // kLoadHistory records, their room made at construction
  std::size_t loadCallCount_ = 0;
  int showCount_ = 0;
};

}  // namespace rb

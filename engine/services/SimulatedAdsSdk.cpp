#include "engine/services/SimulatedAdsSdk.h"

#include <algorithm>

#include "platform/BuildSettings.h"
#include "platform/Device.h"
#include "platform/Engine.h"

namespace rb {

namespace {

bool IsUsableUnit(const std::string& unit) { return !unit.empty() && Settings::IsValidAdUnitId(unit); }

// Without an installed device service the network counts as reachable.
bool IsOnline() {
  const Device* device = Device::TryGet();
  return !device || device->IsReachable();
}

// A name for an advert unit in the log: unit identifiers belong to the publisher's account
// and stay out of the log, which a player may post anywhere.
std::string UnitName(const std::string& adUnitId) {
  const BuildSettings& b = BuildSettings::Current();
  if (!adUnitId.empty() && adUnitId == b.bannerAdUnitId) return "the banner unit";
  if (!adUnitId.empty() && adUnitId == b.interstitialAdUnitId) return "the interstitial unit";
  if (!adUnitId.empty() && adUnitId == b.rewardedAdUnitId) return "the rewarded unit";
  return "a unit that the settings do not name";
}

}  // namespace

SimulatedAdsSdk::SimulatedAdsSdk(AdsSimulationSettings simulation, std::uint64_t seed)
    : settings(std::move(simulation)), random_(seed ^ 0xA5D5'0000'0000'0001ull) {
  // Room for a unit identifier (16 characters) in every advert record a show fills, so that not
  // even the first advert of the run needs heap blocks to be shown.
  for (AdInfo* info : {&showInfo_, &hiddenInfo_, &rewardInfo_}) info->adUnitId.reserve(kUnitIdRoom);
  showing_.Reserve(kUnitIdRoom, kTextRoom);
  records_.reserve(2 * kRecords);
  free_.reserve(2 * kRecords);
  timeline_.reserve(2 * kRecords);
  due_.reserve(2 * kRecords);
  for (std::size_t i = 0; i < kRecords; ++i) {
    records_.push_back(NewRecord());
    free_.push_back(records_.back().get());
  }
  loadCalls_.resize(kLoadHistory);
  for (LoadCall& call : loadCalls_) call.adUnitId.reserve(kUnitIdRoom);
}

std::unique_ptr<SimulatedAdsSdk::Timed> SimulatedAdsSdk::NewRecord() {
  auto t = std::make_unique<Timed>();
  t->adUnitId.reserve(kUnitIdRoom);
  t->info.adUnitId.reserve(kUnitIdRoom);
  t->info.placement.reserve(kTextRoom);
  t->error.message.reserve(kTextRoom);
  return t;
}

double SimulatedAdsSdk::Now() const { return Time::unscaledTime; }

// splitmix64: small, fast and identical on every platform, unlike the standard distributions.
double SimulatedAdsSdk::NextUnit() {
  std::uint64_t z = (random_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * 0x1.0p-53;
}

SimulatedAdsSdk::Timed& SimulatedAdsSdk::At(double due, Timed::What what) {
  if (free_.empty()) {
    records_.push_back(NewRecord());
    free_.push_back(records_.back().get());
  }
  Timed* t = free_.back();
  free_.pop_back();
  t->due = due;
  t->order = nextOrder_++;
  t->what = what;
  timeline_.push_back(t);
  return *t;
}

void SimulatedAdsSdk::SetError(AdsError& error, Failure failure) {
  error.code = failure.code;
  error.message = failure.message;
}

void SimulatedAdsSdk::Update() {
  const double now = Now();
  // Only what is due now and was scheduled before this call: an event's handler that asks for
  // more work gets its answer in a later frame, never in a loop inside this one.
  std::vector<Timed*> due;
  due.swap(due_);  // an Update called from a handler finds an empty list of its own
  due.clear();
  auto kept = timeline_.begin();
  for (Timed* t : timeline_) {
    if (t->due > now)
      *kept++ = t;
    else
      due.push_back(t);
  }
  timeline_.erase(kept, timeline_.end());
  std::sort(due.begin(), due.end(),
            [](const Timed* a, const Timed* b) { return a->due != b->due ? a->due < b->due : a->order < b->order; });
  for (Timed* t : due) {
    Fire(*t);
    free_.push_back(t);  // only now: its handlers were given its texts by reference
  }
  due.clear();
  due_.swap(due);
  AdvanceShowing();
}

void SimulatedAdsSdk::Fire(Timed& t) {
  switch (t.what) {
    case Timed::What::Initialized:
      initState_ = InitState::Done;
      sdkInitialized.Invoke(SdkConfiguration{true, {}});
      return;
    case Timed::What::LoadFailed:
      EventsOf(t.kind).loadFailed.Invoke(t.adUnitId, t.error);
      return;
    case Timed::What::LoadResult: {
      Unit& u = UnitsOf(t.kind)[t.adUnitId];
      if (u.generation != t.generation || u.state != UnitState::Loading) return;
      AdsUnitEvents& ev = EventsOf(t.kind);
      if (t.filled) {
        u.state = UnitState::Ready;
        FillInfo(t.info, t.kind, t.adUnitId);
        ev.loaded.Invoke(t.info);
      } else {
        u.state = UnitState::Idle;
        ev.loadFailed.Invoke(t.adUnitId, t.error);
      }
      return;
    }
    case Timed::What::DisplayFailed:
      EventsOf(t.info.kind).displayFailed.Invoke(t.info, t.error);
      return;
    case Timed::What::Displayed:
      Deliver(t.info);
      return;
    case Timed::What::Closed:
      if (t.grant) rewarded.rewardReceived.Invoke(t.info, AdReward{});
      EventsOf(t.info.kind).hidden.Invoke(t.info);
      return;
    case Timed::What::BannerFailed:
      banner.loadFailed.Invoke(t.adUnitId, t.error);
      return;
    case Timed::What::BannerResult: {
      auto it = banners_.find(t.adUnitId);
      if (it == banners_.end()) return;
      if (!t.filled) {
        banners_.erase(it);
        banner.loadFailed.Invoke(t.adUnitId, t.error);
        return;
      }
      it->second.loaded = true;
      FillInfo(t.info, AdKind::Banner, t.adUnitId);
      banner.loaded.Invoke(t.info);
      t.info.revenue = t.revenue;
      banner.revenuePaid.Invoke(t.info);
      return;
    }
  }
}

AdsUnitEvents& SimulatedAdsSdk::EventsOf(AdKind kind) {
  switch (kind) {
    case AdKind::Interstitial:
      return interstitial;
    case AdKind::Rewarded:
      return rewarded;
    case AdKind::Banner:
      return banner;
  }
  return interstitial;
}

std::map<std::string, SimulatedAdsSdk::Unit>& SimulatedAdsSdk::UnitsOf(AdKind kind) {
  return kind == AdKind::Rewarded ? rewardedUnits_ : interstitials_;
}

void SimulatedAdsSdk::FillInfo(AdInfo& info, AdKind kind, const std::string& adUnitId, const std::string& placement) {
  info.adUnitId = adUnitId;
  info.kind = kind;
  info.networkName = "Simulated";
  info.placement = placement;
  info.revenue = 0.0;
}

SimulatedAdsSdk::Failure SimulatedAdsSdk::LoadFailure() {
  const double pick = NextUnit();
  if (pick < 0.7) return {AdsErrorCode::NoFill, "No advert network had an advert to fill the request."};
  if (pick < 0.85) return {AdsErrorCode::NetworkTimeout, "The mediation server did not answer in time."};
  return {AdsErrorCode::AdLoadFailed, "The advert network answered with an error."};
}

void SimulatedAdsSdk::RecordLoad(AdKind kind, const std::string& adUnitId) {
  if (loadCallCount_ == loadCalls_.size()) {
    // Full: the newer half moves to the front, its texts swapped with the older half's room.
    const std::size_t half = loadCalls_.size() / 2;
    std::rotate(loadCalls_.begin(), loadCalls_.begin() + static_cast<std::ptrdiff_t>(half), loadCalls_.end());
    loadCallCount_ = loadCalls_.size() - half;
  }
  LoadCall& call = loadCalls_[loadCallCount_++];
  call.kind = kind;
  call.adUnitId = adUnitId;
  call.time = Now();
}

void SimulatedAdsSdk::SetSdkKey(std::string key) { sdkKey_ = std::move(key); }

void SimulatedAdsSdk::InitializeSdk() {
  if (initState_ == InitState::Pending || initState_ == InitState::Done) return;
  // The key itself is never written to the log.
  if (sdkKey_.empty()) {
    Log::Error("Ads SDK: no SDK key is set; the SDK is not initialised and no adverts will be shown.");
    initState_ = InitState::Failed;
    return;
  }
  if (!Settings::IsValidSdkKey(sdkKey_)) {
    Log::Error("Ads SDK: the SDK key must be 86 letters, digits, '-' or '_' (the one given has " +
               std::to_string(sdkKey_.size()) +
               " characters); the SDK is not initialised and no adverts will be shown.");
    initState_ = InitState::Failed;
    return;
  }
  initState_ = InitState::Pending;
  At(Now() + settings.initLatencySeconds, Timed::What::Initialized);
}

void SimulatedAdsSdk::Load(AdKind kind, const std::string& adUnitId) {
  RecordLoad(kind, adUnitId);
  if (initState_ != InitState::Done) {
    Timed& t = Soon(Timed::What::LoadFailed);
    t.kind = kind;
    t.adUnitId = adUnitId;
    SetError(t.error, {AdsErrorCode::SdkNotInitialized, "The SDK is not initialised."});
    return;
  }
  if (!IsUsableUnit(adUnitId)) {
    Timed& t = Soon(Timed::What::LoadFailed);
    t.kind = kind;
    t.adUnitId = adUnitId;
    SetError(t.error, {AdsErrorCode::InvalidAdUnitId, "The advert unit is not 16 lowercase hexadecimal digits."});
    return;
  }
  Unit& unit = UnitsOf(kind)[adUnitId];
  // A real SDK keeps the advert it has and ignores a second load of a unit already loading.
  if (unit.state != UnitState::Idle) return;
  unit.state = UnitState::Loading;
  const std::uint64_t generation = ++unit.generation;
  bool filled = NextUnit() < settings.fillRate;
  Failure error = filled ? Failure{} : LoadFailure();
  // Offline, the request times out at the mediation server like a real one would.
  if (!IsOnline()) {
    filled = false;
    error = {AdsErrorCode::NoNetwork, "The device has no network connection."};
  }
  Timed& t = At(Now() + settings.loadLatencySeconds, Timed::What::LoadResult);
  t.kind = kind;
  t.adUnitId = adUnitId;
  t.generation = generation;
  t.filled = filled;
  SetError(t.error, error);
}

bool SimulatedAdsSdk::IsReady(AdKind kind, const std::string& adUnitId) const {
  const auto& units = kind == AdKind::Rewarded ? rewardedUnits_ : interstitials_;
  auto it = units.find(adUnitId);
  return initState_ == InitState::Done && it != units.end() && it->second.state == UnitState::Ready;
}

void SimulatedAdsSdk::Show(AdKind kind, const std::string& adUnitId, const std::string& placement,
                           const std::string& customData) {
  // Into kept storage: an interstitial is asked for at a knock-out, inside a physics step.
  AdInfo& info = showInfo_;
  FillInfo(info, kind, adUnitId, placement);
  auto fail = [&](AdsErrorCode code, const char* message) {
    Timed& t = Soon(Timed::What::DisplayFailed);
    t.info = info;
    SetError(t.error, {code, message});
  };
  if (initState_ != InitState::Done) return fail(AdsErrorCode::SdkNotInitialized, "The SDK is not initialised.");
  if (showing_) return fail(AdsErrorCode::FullscreenAdAlreadyShowing, "Another advert is on screen.");
  if (!IsReady(kind, adUnitId)) return fail(AdsErrorCode::FullscreenAdNotReady, "No advert is loaded for this unit.");
  UnitsOf(kind)[adUnitId].state = UnitState::Idle;  // a loaded advert is shown once
  if (NextUnit() < settings.displayFailRate)
    return fail(AdsErrorCode::AdDisplayFailed, "The advert could not be presented.");
  ++showCount_;
  Showing& shown = showing_.Start();
  shown.info = info;
  shown.start = Now();
  shown.length = settings.advertSeconds;
  shown.outcome = settings.watchOutcome;
  shown.customData = customData;
  shown.finished = shown.announced = false;
  info.revenue = 0.0005 + 0.01 * NextUnit();
  Soon(Timed::What::Displayed).info = info;
}

// The advert's "displayed" and "revenue paid", and its mark as announced while still on screen.
void SimulatedAdsSdk::Deliver(const AdInfo& info) {
  if (showing_ && showing_->info.adUnitId == info.adUnitId) showing_->announced = true;
  AdsUnitEvents& events = EventsOf(info.kind);
  events.displayed.Invoke(info);
  events.revenuePaid.Invoke(info);
}

void SimulatedAdsSdk::AdvanceShowing() {
  // Nothing ends before "displayed" went out, so handlers always see displayed, reward, hidden
  // in that order, even for an advert of length 0.
  if (!showing_ || !showing_->announced || showing_->finished) return;
  const double elapsed = Now() - showing_->start;
  const double closeAt = std::max(1.0, static_cast<double>(settings.closeButtonSeconds));
  // "close" leaves before the end whenever the close button comes before it, even when a long
  // frame passes both moments at once.
  if (showing_->outcome == "close" && closeAt < showing_->length) {
    if (elapsed >= closeAt) HideShowing();
    return;
  }
  if (elapsed >= showing_->length) {
    FinishShowing();
    // "manual": the end card stays until the player closes it.
    if (showing_ && showing_->outcome != "manual") HideShowing();
  }
}

void SimulatedAdsSdk::FinishShowing() {
  showing_->finished = true;
  if (showing_->info.kind == AdKind::Rewarded) {
    // A copy the handlers can hold on to: one of them may close this advert and show the next.
    rewardInfo_ = showing_->info;
    rewarded.rewardReceived.Invoke(rewardInfo_, AdReward{});
  }
}

void SimulatedAdsSdk::HideShowing() {
  hiddenInfo_ = showing_->info;
  // Off screen before the handlers run, so that they can show or load the next one.
  showing_.reset();
  EventsOf(hiddenInfo_.kind).hidden.Invoke(hiddenInfo_);
}

bool SimulatedAdsSdk::CurrentAdvert(ShownAdvert& ad) const {
  if (!showing_) return false;
  ad.kind = showing_->info.kind;
  ad.adUnitId = showing_->info.adUnitId;
  ad.placement = showing_->info.placement;
  ad.customData = showing_->customData;
  ad.elapsedSeconds = Now() - showing_->start;
  ad.lengthSeconds = showing_->length;
  ad.finished = showing_->finished || ad.elapsedSeconds >= ad.lengthSeconds;
  ad.closable = ad.finished || ad.elapsedSeconds >= settings.closeButtonSeconds;
  return true;
}

bool SimulatedAdsSdk::CloseShownAd() {
  if (!showing_) return false;
  // The same judgement as CurrentAdvert's, without copying the advert's texts.
  const double elapsed = Now() - showing_->start;
  const bool played = showing_->finished || elapsed >= showing_->length;
  if (!played && elapsed < settings.closeButtonSeconds) return false;
  // Played to its end but not yet noticed by Update (the close came earlier in the frame): the
  // reward was earned and is granted before the advert goes.
  Timed& t = Soon(Timed::What::Closed);
  t.grant = !showing_->finished && played && showing_->info.kind == AdKind::Rewarded;
  t.info = showing_->info;
  showing_.reset();
  return true;
}

void SimulatedAdsSdk::LoadInterstitial(const std::string& adUnitId) { Load(AdKind::Interstitial, adUnitId); }
bool SimulatedAdsSdk::IsInterstitialReady(const std::string& adUnitId) const {
  return IsReady(AdKind::Interstitial, adUnitId);
}
void SimulatedAdsSdk::ShowInterstitial(const std::string& adUnitId, const std::string& placement) {
  Show(AdKind::Interstitial, adUnitId, placement);
}

void SimulatedAdsSdk::LoadRewardedAd(const std::string& adUnitId) { Load(AdKind::Rewarded, adUnitId); }
bool SimulatedAdsSdk::IsRewardedAdReady(const std::string& adUnitId) const {
  return IsReady(AdKind::Rewarded, adUnitId);
}
void SimulatedAdsSdk::ShowRewardedAd(const std::string& adUnitId, const std::string& placement,
                                     const std::string& customData) {
  Show(AdKind::Rewarded, adUnitId, placement, customData);
}

void SimulatedAdsSdk::CreateBanner(const std::string& adUnitId, BannerPosition position) {
  RecordLoad(AdKind::Banner, adUnitId);
  auto fail = [&](AdsErrorCode code, const char* message) {
    Timed& t = Soon(Timed::What::BannerFailed);
    t.adUnitId = adUnitId;
    SetError(t.error, {code, message});
  };
  if (initState_ != InitState::Done) return fail(AdsErrorCode::SdkNotInitialized, "The SDK is not initialised.");
  if (!IsUsableUnit(adUnitId))
    return fail(AdsErrorCode::InvalidAdUnitId, "The advert unit is not 16 lowercase hexadecimal digits.");
  if (banners_.contains(adUnitId)) {
    Log::Error("Ads SDK: a banner for " + UnitName(adUnitId) + " exists already; it is not created again.");
    return;
  }
  banners_[adUnitId].position = position;
  bool filled = NextUnit() < settings.fillRate;
  Failure error = filled ? Failure{} : LoadFailure();
  if (!IsOnline()) {
    filled = false;
    error = {AdsErrorCode::NoNetwork, "The device has no network connection."};
  }
  const double revenue = 0.0001 + 0.001 * NextUnit();
  Timed& t = At(Now() + settings.loadLatencySeconds, Timed::What::BannerResult);
  t.adUnitId = adUnitId;
  t.filled = filled;
  t.revenue = revenue;
  SetError(t.error, error);
}

void SimulatedAdsSdk::SetBannerBackgroundColor(const std::string& adUnitId, Color color) {
  auto it = banners_.find(adUnitId);
  if (it != banners_.end()) it->second.background = color;
}

void SimulatedAdsSdk::ShowBanner(const std::string& adUnitId) {
  auto it = banners_.find(adUnitId);
  if (it == banners_.end()) {
    Log::Error("Ads SDK: no banner was created for " + UnitName(adUnitId) + "; there is nothing to show.");
    return;
  }
  it->second.wantVisible = true;  // a banner still loading appears when it arrives
}

void SimulatedAdsSdk::HideBanner(const std::string& adUnitId) {
  auto it = banners_.find(adUnitId);
  if (it != banners_.end()) it->second.wantVisible = false;
}

bool SimulatedAdsSdk::IsBannerVisible(const std::string& adUnitId) const {
  auto it = banners_.find(adUnitId);
  return it != banners_.end() && it->second.loaded && it->second.wantVisible;
}

}  // namespace rb

// The ads mediation SDK as the game sees it: start with a key, load and show interstitial and
// rewarded adverts by unit identifier, a banner, and events for every outcome.
//
//   Ads& ads = Ads::Get();
//   connections.push_back(ads.interstitial.loaded.Connect([](const AdInfo& info) { ... }));
//   ads.LoadInterstitial(unitId);
//
// Every event is delivered on the main loop, during the frame, never from inside the call that
// caused it and never from another thread; a handler may call back into the SDK freely.
//
// Ownership: the SDK owns its events. A handler stays attached for as long as the AdsConnection
// returned by Connect() lives (or until Disconnect()); a connection may outlive the SDK.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Math.h"
#include "platform/Service.h"

namespace rb {

// The SDK's error codes; log lines write them by name (AdsErrorCodeName).
enum class AdsErrorCode {
  Unspecified,
  NoFill,                      // no advert network had an advert for this request
  AdLoadFailed,                // a network answered with an error
  NetworkError,                // the request did not reach the mediation server
  NetworkTimeout,              // the mediation server took too long
  NoNetwork,                   // the device is offline
  FullscreenAdAlreadyShowing,  // a full-screen advert is already on screen
  FullscreenAdNotReady,        // show was asked for a unit with no loaded advert
  AdDisplayFailed,             // the loaded advert could not be presented
  InvalidAdUnitId,             // the unit identifier is not 16 lowercase hexadecimal digits
  SdkNotInitialized,           // the SDK has not finished initialising, or failed to
};

inline const char* AdsErrorCodeName(AdsErrorCode code) {
  switch (code) {
    case AdsErrorCode::Unspecified:
      return "Unspecified";
    case AdsErrorCode::NoFill:
      return "NoFill";
    case AdsErrorCode::AdLoadFailed:
      return "AdLoadFailed";
    case AdsErrorCode::NetworkError:
      return "NetworkError";
    case AdsErrorCode::NetworkTimeout:
      return "NetworkTimeout";
    case AdsErrorCode::NoNetwork:
      return "NoNetwork";
    case AdsErrorCode::FullscreenAdAlreadyShowing:
      return "FullscreenAdAlreadyShowing";
    case AdsErrorCode::FullscreenAdNotReady:
      return "FullscreenAdNotReady";
    case AdsErrorCode::AdDisplayFailed:
      return "AdDisplayFailed";
    case AdsErrorCode::InvalidAdUnitId:
      return "InvalidAdUnitId";
    case AdsErrorCode::SdkNotInitialized:
      return "SdkNotInitialized";
  }
  return "Unspecified";
}

struct AdsError {
  AdsErrorCode code = AdsErrorCode::Unspecified;
  std::string message;
};

enum class AdKind { Interstitial, Rewarded, Banner };

// What an event says about the advert it concerns.
struct AdInfo {
  std::string adUnitId;
  AdKind kind = AdKind::Interstitial;
  std::string networkName;  // the advert network that filled the request
  std::string placement;    // as given to Show
  double revenue = 0.0;     // in US dollars, for revenue-paid events
};

struct AdReward {
  std::string label = "coins";
  int amount = 1;
};

struct SdkConfiguration {
  bool isSuccessfullyInitialized = false;
  std::string countryCode;
};

enum class BannerPosition { TopCenter, BottomCenter };

// The full-screen advert currently on screen, for the window to draw and the autoplay bot to
// dismiss.
struct ShownAdvert {
  AdKind kind = AdKind::Interstitial;
  std::string adUnitId;
  std::string placement;
  std::string customData;       // as given to Show: for a rewarded advert, what its reward pays
  double elapsedSeconds = 0.0;  // since it appeared, real time on the engine clock
  double lengthSeconds = 0.0;   // length of the video; the reward is earned at its end
  bool closable = false;        // the close button is on screen
  bool finished = false;        // the video has played to its end
};

// A handler slot. Connect returns a connection that detaches the handler when it goes away.
class AdsConnection {
 public:
  AdsConnection() = default;
  explicit AdsConnection(std::function<void()> disconnect) : disconnect_(std::move(disconnect)) {}
  AdsConnection(AdsConnection&& o) noexcept : disconnect_(std::exchange(o.disconnect_, {})) {}
  AdsConnection& operator=(AdsConnection&& o) noexcept {
    if (this != &o) {
      Disconnect();
      disconnect_ = std::exchange(o.disconnect_, {});
    }
    return *this;
  }
  AdsConnection(const AdsConnection&) = delete;
  AdsConnection& operator=(const AdsConnection&) = delete;
  ~AdsConnection() { Disconnect(); }
  void Disconnect() {
    if (disconnect_) std::exchange(disconnect_, {})();
  }

 private:
  std::function<void()> disconnect_;
};

template <class... Args>
class AdsEvent {
 public:
  using Handler = std::function<void(Args...)>;

  [[nodiscard]] AdsConnection Connect(Handler handler) {
    auto slot = std::make_shared<Slot>(Slot{std::move(handler), true});
    state_->slots.push_back(slot);
    // Room for the next call's list now, so that not even the first event needs a heap block;
    // never while a call walks that list.
    if (state_->depth == 0) state_->snapshot.reserve(state_->slots.size());
    std::weak_ptr<State> weak = state_;
    return AdsConnection([weak, slot] {
      slot->connected = false;
      if (auto s = weak.lock()) std::erase(s->slots, slot);
    });
  }
  std::size_t handlerCount() const { return state_->slots.size(); }

  // For the SDK: calls every handler attached at the start of the call and still attached when
  // its turn comes. The list of those handlers goes into room the event keeps, so that an
  // advert's events take no heap blocks once the first has gone out; only a call made from
  // inside one of its own handlers takes a list of its own.
  void Invoke(const Args&... args) const {
    // Held here: a handler may destroy the event's owner.
    const std::shared_ptr<State> state = state_;
    if (state->depth > 0) {
      auto snapshot = state->slots;
      for (auto& slot : snapshot)
        if (slot->connected) slot->handler(args...);
      return;
    }
    struct Outermost {
      State& s;
      explicit Outermost(State& st) : s(st) {
        ++s.depth;
        s.snapshot.assign(s.slots.begin(), s.slots.end());
      }
      ~Outermost() {
        s.snapshot.clear();  // lets go of disconnected handlers, keeps the room
        --s.depth;
      }
      Outermost(const Outermost&) = delete;
      Outermost& operator=(const Outermost&) = delete;
    } call(*state);
    for (auto& slot : state->snapshot)
      if (slot->connected) slot->handler(args...);
  }

 private:
  struct Slot {
    Handler handler;
    bool connected;
  };
  struct State {
    std::vector<std::shared_ptr<Slot>> slots;
    std::vector<std::shared_ptr<Slot>> snapshot;  // the outermost call's handlers
    int depth = 0;                                // calls under way
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The events of one kind of advert. Banners use loaded, loadFailed, clicked and revenuePaid;
// interstitials everything but rewardReceived.
struct AdsUnitEvents {
  AdsEvent<const AdInfo&> loaded;
  AdsEvent<const std::string&, const AdsError&> loadFailed;  // unit, error
  AdsEvent<const AdInfo&, const AdsError&> displayFailed;
  AdsEvent<const AdInfo&> displayed;
  AdsEvent<const AdInfo&> clicked;
  AdsEvent<const AdInfo&> hidden;
  AdsEvent<const AdInfo&, const AdReward&> rewardReceived;
  AdsEvent<const AdInfo&> revenuePaid;
};

class Ads : public Service<Ads> {
 public:
  virtual ~Ads() = default;

  AdsEvent<const SdkConfiguration&> sdkInitialized;
  AdsUnitEvents interstitial;
  AdsUnitEvents rewarded;
  AdsUnitEvents banner;

  virtual void SetSdkKey(std::string key) = 0;
  // Ends in sdkInitialized, unless the key is missing or malformed: then an error line, and
  // every load fails with SdkNotInitialized.
  virtual void InitializeSdk() = 0;
  virtual bool IsInitialized() const = 0;

  virtual void LoadInterstitial(const std::string& adUnitId) = 0;
  virtual bool IsInterstitialReady(const std::string& adUnitId) const = 0;
  virtual void ShowInterstitial(const std::string& adUnitId, const std::string& placement = {}) = 0;

  virtual void LoadRewardedAd(const std::string& adUnitId) = 0;
  // The SDK's current readiness; asking has no side effect.
  virtual bool IsRewardedAdReady(const std::string& adUnitId) const = 0;
  // `customData` travels with the advert to its screen (the game names the reward there).
  virtual void ShowRewardedAd(const std::string& adUnitId, const std::string& placement = {},
                              const std::string& customData = {}) = 0;

  // Creating a banner loads it; it appears once loaded and shown.
  virtual void CreateBanner(const std::string& adUnitId, BannerPosition position) = 0;
  virtual void SetBannerBackgroundColor(const std::string& adUnitId, Color color) = 0;
  virtual void ShowBanner(const std::string& adUnitId) = 0;
  virtual void HideBanner(const std::string& adUnitId) = 0;
  virtual bool IsBannerVisible(const std::string& adUnitId) const = 0;

  // The full-screen advert on screen, if any.
  std::optional<ShownAdvert> CurrentAdvert() const {
    ShownAdvert ad;
    if (!CurrentAdvert(ad)) return std::nullopt;
    return ad;
  }
  // The same into the caller's record, for a caller that asks every frame: its strings keep
  // their storage. False, and the record untouched, when no advert is on screen.
  virtual bool CurrentAdvert(ShownAdvert& out) const = 0;
  // The player's close button: before the end of a rewarded video the reward is forfeited.
  // Ignored while the close button is not yet on screen; returns whether the advert closed.
  virtual bool CloseShownAd() = 0;
};

}  // namespace rb

// The simulated ads SDK: latencies on the engine clock, named load failures, watched versus
// closed adverts, events only from Update(), and repeatable draws for a seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/services/SimulatedAdsSdk.h"
#include "platform/BuildSettings.h"
#include "support/AllocationCounter.h"
#include "support/SceneFixture.h"
#include "support/TestDevice.h"

namespace rb {
namespace {

const std::string kKey(86, 'k');
constexpr const char* kUnit = "0123456789abcdef";

AdsSimulationSettings Quick() {
  AdsSimulationSettings s;
  s.initLatencySeconds = 0.5f;
  s.loadLatencySeconds = 1.0f;
  s.advertSeconds = 3.0f;
  return s;
}

// A scene whose frames drive the SDK, as the runtime does, and a list of every event the SDK
// delivered, written "kind.event[:code]". One rig at a time: the engine clock is global.
struct Rig {
  explicit Rig(AdsSimulationSettings settings = Quick(), std::uint64_t seed = 7) : sdk(std::move(settings), seed) {
    fixture.loop.AddHook(FrameLoop::Phase::Services, [this] {
      inUpdate = true;
      sdk.Update();
      inUpdate = false;
    });
    Watch(sdk.interstitial, "interstitial");
    Watch(sdk.rewarded, "rewarded");
    Watch(sdk.banner, "banner");
    connections.push_back(sdk.sdkInitialized.Connect([this](const SdkConfiguration&) { Record("init"); }));
  }

  void Record(std::string event) {
    if (!inUpdate) ++outsideUpdate;
    events.push_back(std::move(event));
  }
  void Watch(AdsUnitEvents& ev, const std::string& kind) {
    auto plain = [this, kind](const char* what) {
      return [this, kind, what](const AdInfo&) { Record(kind + "." + what); };
    };
    connections.push_back(ev.loaded.Connect(plain("loaded")));
    connections.push_back(ev.displayed.Connect(plain("displayed")));
    connections.push_back(ev.hidden.Connect(plain("hidden")));
    connections.push_back(ev.loadFailed.Connect([this, kind](const std::string&, const AdsError& e) {
      Record(kind + ".loadFailed:" + AdsErrorCodeName(e.code));
    }));
    connections.push_back(ev.displayFailed.Connect([this, kind](const AdInfo&, const AdsError& e) {
      Record(kind + ".displayFailed:" + AdsErrorCodeName(e.code));
    }));
    connections.push_back(
        ev.rewardReceived.Connect([this, kind](const AdInfo&, const AdReward&) { Record(kind + ".reward"); }));
  }
  int Count(const std::string& event) const {
    return static_cast<int>(std::count(events.begin(), events.end(), event));
  }
  // The events delivered from now on.
  std::vector<std::string> Since(std::size_t mark) const {
    return {events.begin() + static_cast<long>(mark), events.end()};
  }

  void Initialize() {
    sdk.SetSdkKey(kKey);
    sdk.InitializeSdk();
    fixture.StepSeconds(0.6f);
    ASSERT_TRUE(sdk.IsInitialized());
  }
  void LoadRewarded() {
    sdk.LoadRewardedAd(kUnit);
    fixture.StepSeconds(1.1f);
    ASSERT_TRUE(sdk.IsRewardedAdReady(kUnit));
  }

  test::SceneFixture fixture;
  SimulatedAdsSdk sdk;
  std::vector<std::string> events;
  std::vector<AdsConnection> connections;
  bool inUpdate = false;
  int outsideUpdate = 0;  // events delivered from anywhere but Update()
};

TEST(SimulatedAdsSdk, InitialisationAndLoadsTakeTheirLatency) {
  Rig rig;
  rig.sdk.SetSdkKey(kKey);
  rig.sdk.InitializeSdk();
  rig.fixture.StepSeconds(0.4f);
  EXPECT_FALSE(rig.sdk.IsInitialized());
  rig.fixture.StepSeconds(0.2f);
  EXPECT_TRUE(rig.sdk.IsInitialized());
  EXPECT_EQ(rig.Count("init"), 1);

  rig.sdk.LoadInterstitial(kUnit);
  rig.fixture.StepSeconds(0.9f);
  EXPECT_FALSE(rig.sdk.IsInterstitialReady(kUnit));
  EXPECT_EQ(rig.Count("interstitial.loaded"), 0);
  rig.fixture.StepSeconds(0.2f);
  EXPECT_TRUE(rig.sdk.IsInterstitialReady(kUnit));
  EXPECT_EQ(rig.Count("interstitial.loaded"), 1);
  // The rewarded unit of the same identifier is a different advert.
  EXPECT_FALSE(rig.sdk.IsRewardedAdReady(kUnit));
  EXPECT_EQ(rig.outsideUpdate, 0);
}

TEST(SimulatedAdsSdk, BadKeyNeverInitialisesAndIsNotLogged) {
  for (const std::string& key : {std::string(), std::string(85, 'k'), std::string(85, 'k') + "!"}) {
    Rig rig;
    test::LogCapture log;
    rig.sdk.SetSdkKey(key);
    rig.sdk.InitializeSdk();
    rig.sdk.LoadRewardedAd(kUnit);
    rig.fixture.StepSeconds(2.0f);
    EXPECT_FALSE(rig.sdk.IsInitialized()) << key.size();
    EXPECT_EQ(rig.Count("init"), 0);
    EXPECT_EQ(rig.Count("rewarded.loadFailed:SdkNotInitialized"), 1);
    ASSERT_FALSE(log.errors.empty());
    for (const std::string& line : log.errors) EXPECT_EQ(line.find(std::string(40, 'k')), std::string::npos) << line;
  }
}

TEST(SimulatedAdsSdk, LoadFailuresCarryNamedCodes) {
  struct Case {
    const char* name;
    float fillRate;
    const char* unit;
    bool reachable;
    std::vector<std::string> allowed;  // the codes the failure may carry
  };
  const Case cases[] = {
      {"no fill", 0.0f, kUnit, true, {"NoFill", "NetworkTimeout", "AdLoadFailed"}},
      {"offline", 1.0f, kUnit, false, {"NoNetwork"}},
      {"bad unit", 1.0f, "0123456789ABCDEF", true, {"InvalidAdUnitId"}},
      {"empty unit", 1.0f, "", true, {"InvalidAdUnitId"}},
  };
  for (const Case& c : cases) {
    AdsSimulationSettings s = Quick();
    s.fillRate = c.fillRate;
    Rig rig(s);
    test::TestDevice device;
    device.reachable = c.reachable;
    Device::Install(&device);
    rig.Initialize();
    for (int i = 0; i < 12; ++i) {
      rig.sdk.LoadInterstitial(c.unit);
      rig.fixture.StepSeconds(1.1f);
    }
    Device::Install(nullptr);
    ASSERT_EQ(rig.events.size(), 13u) << c.name;  // init, then one failure per load
    for (std::size_t i = 1; i < rig.events.size(); ++i) {
      const std::string& e = rig.events[i];
      const std::string prefix = "interstitial.loadFailed:";
      ASSERT_EQ(e.rfind(prefix, 0), 0u) << c.name << ": " << e;
      EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), e.substr(prefix.size())), c.allowed.end())
          << c.name << ": " << e;
    }
    EXPECT_FALSE(rig.sdk.IsInterstitialReady(c.unit)) << c.name;
  }
}

TEST(SimulatedAdsSdk, WatchedAdvertRewardsAndClosedOneDoesNot) {
  struct Case {
    const char* outcome;
    bool closeByHandAt1s;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"watch", false, {"rewarded.displayed", "rewarded.reward", "rewarded.hidden"}},
      {"close", false, {"rewarded.displayed", "rewarded.hidden"}},
      {"manual", true, {"rewarded.displayed", "rewarded.hidden"}},
  };
  for (const Case& c : cases) {
    AdsSimulationSettings s = Quick();
    s.watchOutcome = c.outcome;
    Rig rig(s);
    rig.Initialize();
    rig.LoadRewarded();
    const std::size_t mark = rig.events.size();
    rig.sdk.ShowRewardedAd(kUnit);
    EXPECT_FALSE(rig.sdk.IsRewardedAdReady(kUnit)) << "a loaded advert is shown once";
    ASSERT_TRUE(rig.sdk.CurrentAdvert());
    if (c.closeByHandAt1s) {
      rig.fixture.StepSeconds(1.0f);
      EXPECT_TRUE(rig.sdk.CloseShownAd());
    }
    rig.fixture.StepSeconds(4.0f);
    EXPECT_EQ(rig.Since(mark), c.expected) << c.outcome;
    EXPECT_FALSE(rig.sdk.CurrentAdvert()) << c.outcome;
    EXPECT_EQ(rig.outsideUpdate, 0) << c.outcome;
  }
}

TEST(SimulatedAdsSdk, ManualAdvertKeepsItsEndCardAndCloseButtonWaits) {
  AdsSimulationSettings s = Quick();
  s.watchOutcome = "manual";
  s.closeButtonSeconds = 2.0f;
  Rig rig(s);
  rig.Initialize();
  rig.LoadRewarded();
  const std::size_t mark = rig.events.size();
  rig.sdk.ShowRewardedAd(kUnit);
  rig.fixture.StepSeconds(1.0f);
  EXPECT_FALSE(rig.sdk.CloseShownAd()) << "no close button yet";
  rig.fixture.StepSeconds(2.5f);
  ASSERT_TRUE(rig.sdk.CurrentAdvert());
  EXPECT_TRUE(rig.sdk.CurrentAdvert()->finished);
  EXPECT_EQ(rig.Since(mark), (std::vector<std::string>{"rewarded.displayed", "rewarded.reward"}));
  EXPECT_TRUE(rig.sdk.CloseShownAd());
  rig.fixture.Step();
  EXPECT_EQ(rig.Since(mark), (std::vector<std::string>{"rewarded.displayed", "rewarded.reward", "rewarded.hidden"}));
}

TEST(SimulatedAdsSdk, InterstitialNeverRewards) {
  Rig rig;
  rig.Initialize();
  rig.sdk.LoadInterstitial(kUnit);
  rig.fixture.StepSeconds(1.1f);
  const std::size_t mark = rig.events.size();
  rig.sdk.ShowInterstitial(kUnit);
  rig.fixture.StepSeconds(4.0f);
  EXPECT_EQ(rig.Since(mark), (std::vector<std::string>{"interstitial.displayed", "interstitial.hidden"}));
}

TEST(SimulatedAdsSdk, FailuresToShowAreDeliveredOnTheNextUpdate) {
  AdsSimulationSettings s = Quick();
  Rig rig(s);
  rig.Initialize();
  // Nothing loaded.
  rig.sdk.ShowRewardedAd(kUnit);
  EXPECT_EQ(rig.Count("rewarded.displayFailed:FullscreenAdNotReady"), 0) << "not from inside the call";
  rig.fixture.Step();
  EXPECT_EQ(rig.Count("rewarded.displayFailed:FullscreenAdNotReady"), 1);

  // One advert on screen at a time; the second one stays loaded.
  rig.LoadRewarded();
  rig.sdk.LoadInterstitial(kUnit);
  rig.fixture.StepSeconds(1.1f);
  rig.sdk.ShowInterstitial(kUnit);
  rig.sdk.ShowRewardedAd(kUnit);
  rig.fixture.Step();
  EXPECT_EQ(rig.Count("rewarded.displayFailed:FullscreenAdAlreadyShowing"), 1);
  EXPECT_TRUE(rig.sdk.IsRewardedAdReady(kUnit));
  rig.fixture.StepSeconds(4.0f);

  // A display failure uses the advert up.
  rig.sdk.settings.displayFailRate = 1.0f;
  rig.sdk.ShowRewardedAd(kUnit);
  rig.fixture.Step();
  EXPECT_EQ(rig.Count("rewarded.displayFailed:AdDisplayFailed"), 1);
  EXPECT_FALSE(rig.sdk.IsRewardedAdReady(kUnit));
  EXPECT_EQ(rig.Count("rewarded.reward"), 0);
  EXPECT_EQ(rig.outsideUpdate, 0);
}

// An interstitial is asked for at a knock-out, in the middle of a physics step: showing an
// advert takes no heap blocks, the first one of the run included. Adverts shown and closed
// within one frame still each announce themselves, in order.
TEST(SimulatedAdsSdk, ShowingAnAdvertTakesNoHeapBlocks) {
  AdsSimulationSettings s = Quick();
  s.closeButtonSeconds = 0.0f;
  Rig rig(s);
  rig.Initialize();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    rig.sdk.LoadInterstitial(kUnit);
    rig.LoadRewarded();
    ASSERT_TRUE(rig.sdk.IsInterstitialReady(kUnit));
    const std::size_t mark = rig.events.size();
    const std::string unit = kUnit;  // as the game keeps it
    test::AllocationCounter::Start();
    rig.sdk.ShowInterstitial(unit);
    const long allocations = test::AllocationCounter::Stop();
    EXPECT_EQ(allocations, 0);
    EXPECT_TRUE(rig.sdk.CloseShownAd());
    rig.sdk.ShowRewardedAd(kUnit);
    EXPECT_TRUE(rig.sdk.CloseShownAd());
    rig.fixture.Step();
    EXPECT_EQ(rig.Since(mark), (std::vector<std::string>{"interstitial.displayed", "interstitial.hidden",
                                                         "rewarded.displayed", "rewarded.hidden"}));
  }
}

TEST(SimulatedAdsSdk, BannerAppearsOnceLoadedAndShown) {
  Rig rig;
  rig.Initialize();
  rig.sdk.CreateBanner(kUnit, BannerPosition::BottomCenter);
  rig.sdk.ShowBanner(kUnit);
  EXPECT_FALSE(rig.sdk.IsBannerVisible(kUnit)) << "still loading";
  rig.fixture.StepSeconds(1.1f);
  EXPECT_EQ(rig.Count("banner.loaded"), 1);
  EXPECT_TRUE(rig.sdk.IsBannerVisible(kUnit));
  rig.sdk.HideBanner(kUnit);
  EXPECT_FALSE(rig.sdk.IsBannerVisible(kUnit));
}

// The unit identifiers belong to the publisher's account: the banner's error lines name the
// unit by its role instead.
TEST(SimulatedAdsSdk, BannerErrorLinesNameTheUnitWithoutItsIdentifier) {
  const BuildSettings saved = BuildSettings::Current();
  BuildSettings::Current().bannerAdUnitId = kUnit;
  test::LogCapture log;
  Rig rig;
  rig.Initialize();
  rig.sdk.ShowBanner(kUnit);  // nothing created yet
  rig.sdk.CreateBanner(kUnit, BannerPosition::BottomCenter);
  rig.sdk.CreateBanner(kUnit, BannerPosition::BottomCenter);  // created twice
  rig.sdk.ShowBanner("fedcba9876543210");
  BuildSettings::Current() = saved;
  ASSERT_EQ(log.errors.size(), 3u);
  EXPECT_EQ(log.CountErrors("for the banner unit"), 2);
  EXPECT_EQ(log.CountErrors("for a unit that the settings do not name"), 1);
  for (const std::string& line : log.errors) {
    EXPECT_EQ(line.find(kUnit), std::string::npos) << line;
    EXPECT_EQ(line.find("fedcba9876543210"), std::string::npos) << line;
  }
}

// The adverts between levels as the game has them: a rewarded one watched to its reward and an
// interstitial closed by hand, each unit loaded again from its "hidden" handler. Once the first
// round has gone by, the SDK's frames, calls and events take no heap blocks.
TEST(SimulatedAdsSdk, AdvertsBetweenLevelsTakeNoHeapBlocksOnceWarm) {
  test::SceneFixture fixture;
  SimulatedAdsSdk sdk(Quick(), 7);
  fixture.loop.AddHook(FrameLoop::Phase::Services, [&] { sdk.Update(); });
  const std::string unit = kUnit;  // as the game keeps it
  int rewards = 0, displayed = 0, hidden = 0;
  std::vector<AdsConnection> connections;
  connections.push_back(sdk.interstitial.hidden.Connect([&](const AdInfo&) {
    ++hidden;
    sdk.LoadInterstitial(unit);
  }));
  connections.push_back(sdk.rewarded.hidden.Connect([&](const AdInfo&) {
    ++hidden;
    sdk.LoadRewardedAd(unit);
  }));
  for (AdsUnitEvents* ev : {&sdk.interstitial, &sdk.rewarded})
    connections.push_back(ev->displayed.Connect([&](const AdInfo& info) { displayed += info.adUnitId == unit; }));
  connections.push_back(sdk.rewarded.rewardReceived.Connect([&](const AdInfo&, const AdReward&) { ++rewards; }));
  sdk.SetSdkKey(kKey);
  sdk.InitializeSdk();
  fixture.StepSeconds(0.6f);
  sdk.LoadInterstitial(unit);
  sdk.LoadRewardedAd(unit);
  fixture.StepSeconds(1.1f);

  auto round = [&] {
    ASSERT_TRUE(sdk.IsRewardedAdReady(unit));
    ASSERT_TRUE(sdk.IsInterstitialReady(unit));
    sdk.ShowRewardedAd(unit);
    fixture.StepSeconds(3.1f);
    sdk.ShowInterstitial(unit, "gameWin");
    fixture.Step();
    ASSERT_TRUE(sdk.CloseShownAd());
    fixture.StepSeconds(1.2f);  // hidden, and the loads it asked for
  };
  round();
  test::AllocationCounter::Start();
  for (int i = 0; i < 3; ++i) round();
  EXPECT_EQ(test::AllocationCounter::Stop(), 0);
  EXPECT_EQ(rewards, 4);
  EXPECT_EQ(displayed, 8);
  EXPECT_EQ(hidden, 8);
}

// The load history is bounded; past its end it keeps the newest loads, oldest first.
TEST(SimulatedAdsSdk, LoadHistoryKeepsTheNewestLoadsInOrder) {
  Rig rig;
  const std::size_t loads = SimulatedAdsSdk::kLoadHistory * 2 + 10;
  for (std::size_t i = 0; i < loads; ++i) {
    rig.sdk.LoadRewardedAd(kUnit);  // refused: the SDK is not initialised
    rig.fixture.Step();
  }
  const auto calls = rig.sdk.loadCalls();
  ASSERT_GE(calls.size(), SimulatedAdsSdk::kLoadHistory / 2);
  ASSERT_LE(calls.size(), SimulatedAdsSdk::kLoadHistory);
  for (std::size_t i = 1; i < calls.size(); ++i)
    EXPECT_NEAR(calls[i].time - calls[i - 1].time, test::SceneFixture::kFrame, 1e-4) << i;
  EXPECT_NEAR(calls.back().time, rig.fixture.kFrame * static_cast<double>(loads - 1), 1e-3);
  EXPECT_EQ(calls.back().adUnitId, kUnit);
  EXPECT_EQ(rig.Count("rewarded.loadFailed:SdkNotInitialized"), static_cast<int>(loads));
}

// The fill outcomes of 30 loads at a 50 % fill rate.
std::vector<std::string> FillPattern(std::uint64_t seed) {
  AdsSimulationSettings s = Quick();
  s.fillRate = 0.5f;
  Rig rig(s, seed);
  rig.Initialize();
  for (int i = 0; i < 30; ++i) {
    rig.sdk.LoadInterstitial(kUnit);
    rig.fixture.StepSeconds(1.1f);
    if (rig.sdk.IsInterstitialReady(kUnit)) {
      rig.sdk.ShowInterstitial(kUnit);
      rig.fixture.StepSeconds(3.1f);
    }
  }
  return rig.events;
}

TEST(SimulatedAdsSdk, SameSeedRepeatsExactly) {
  const std::vector<std::string> first = FillPattern(42);
  EXPECT_EQ(FillPattern(42), first);
  EXPECT_NE(FillPattern(43), first);
  // Both outcomes occur, so the comparison is about something.
  EXPECT_GT(std::count(first.begin(), first.end(), "interstitial.loaded"), 0);
  EXPECT_GT(
      std::count_if(first.begin(), first.end(), [](const std::string& e) { return e.find("loadFailed") != e.npos; }),
      0);
}

}  // namespace
}  // namespace rb

// AdsHandler against the simulated SDK: start-up, rewards that run only for a watched advert
// and only once, the interstitial switches and the pop-up counter, load retries, the banner
// toggle and the single surviving instance.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/services/SimulatedAdsSdk.h"
#include "game/core/SharedPref.h"
#include "game/services/AdsHandler.h"
#include "platform/BuildSettings.h"
#include "support/MemoryStore.h"
#include "support/SceneFixture.h"
#include "support/TestAds.h"
#include "support/TestDevice.h"

namespace rb {
namespace {

constexpr const char* kInterstitial = test::kInterstitialUnit;
constexpr const char* kRewarded = test::kRewardedUnit;
constexpr const char* kBanner = test::kBannerUnit;

// The fixture object is declared first and so destroyed last: the SDK, the device and the store
// die before the scene does. That is why the destructor uninstalls all three by hand. Whatever the
// scene still tears down then finds no service installed, where it would otherwise reach one
// already destroyed.
class AdsHandlerTest : public ::testing::Test {
 protected:
  AdsHandlerTest() {
    Store::Install(&store);
    Ads::Install(&sdk);
    Device::Install(&device);
    // The simulated SDK moves on when the loop reaches its Services phase, so loads, adverts and
    // rewards progress while a test steps frames. Checks made straight after a call, with no step
    // between, see the state before the SDK has reported anything.
    fixture.loop.AddHook(FrameLoop::Phase::Services, [this] { sdk.Update(); });
  }
  ~AdsHandlerTest() override {
    Ads::Install(nullptr);
    Store::Install(nullptr);
    Device::Install(nullptr);
  }

  AdsHandler* Create(const char* name = "AdsHandler") { return fixture.Create(name)->AddComponent<AdsHandler>(); }
  // A started handler with both adverts loaded.
  AdsHandler* Ready() {
    AdsHandler* h = Create();
    notFound = fixture.Create("AdsNotFound");
    // The panel starts hidden, so a later activeSelf() of true can come only from the handler
    // having opened it.
    notFound->SetActive(false);
    h->AdsNotFound = notFound;
    // These 1.7 seconds have to cover the start sequence and both load latencies; the two checks
    // below fail first if the settings become slower.
    fixture.StepSeconds(1.7f);
    EXPECT_TRUE(sdk.IsInterstitialReady(kInterstitial));
    EXPECT_TRUE(sdk.IsRewardedAdReady(kRewarded));
    return h;
  }
  // Counts requests, not successes: a load that failed or was retried adds one as well.
  int Loads(AdKind kind) const {
    int n = 0;
    for (const auto& call : sdk.loadCalls()) n += call.kind == kind;
    return n;
  }

  test::SceneFixture fixture;
  test::MemoryStore store;
  test::TestDevice device;
  SimulatedAdsSdk sdk{test::QuickAds(), 3};
  GameObject* notFound = nullptr;

 private:
  test::TestAdUnits units_;
};

TEST_F(AdsHandlerTest, StartsTheSdkWithTheSettingsAndLoadsBothUnits) {
  // Captured before Ready(), because the lines checked below are logged during start-up.
  test::LogCapture log;
  AdsHandler* h = Ready();
  EXPECT_TRUE(h->internetAwailable);
  EXPECT_TRUE(sdk.IsInitialized());
  EXPECT_TRUE(log.HasInfo("Ads SDK initialized"));
  EXPECT_TRUE(log.HasInfo("Interstitial loaded"));
  EXPECT_TRUE(log.HasInfo("Rewarded ad loaded"));
  EXPECT_EQ(Loads(AdKind::Interstitial), 1);
  EXPECT_EQ(Loads(AdKind::Rewarded), 1);
  EXPECT_EQ(Loads(AdKind::Banner), 0) << "the start sequence does not set up the banner";
  EXPECT_TRUE(AdsHandler::IsRewardedAdReady());
}

TEST_F(AdsHandlerTest, FirstInstanceSurvivesSceneLoadsAndDuplicatesGo) {
  AdsHandler* first = Ready();
  GameObject* duplicateObject = &Create("Duplicate")->gameObject();
  // The Ref turns false once the object is destroyed, which a plain pointer could not tell.
  Ref<GameObject> duplicate = duplicateObject;
  fixture.StepSeconds(1.0f);
  EXPECT_FALSE(duplicate) << "a later handler removes its own object";
  EXPECT_EQ(AdsHandler::Instance(), first);
  // Had the duplicate subscribed before removing itself, this would be 2, and events would reach a
  // handler that is gone.
  EXPECT_EQ(sdk.sdkInitialized.handlerCount(), 1u) << "the duplicate never attached to the SDK";

  Ref<AdsHandler> survivor = first;
  fixture.scene().UnloadObjects();
  EXPECT_TRUE(survivor);
  EXPECT_EQ(AdsHandler::Instance(), first);
}

TEST_F(AdsHandlerTest, RewardRunsOnlyForAWatchedAdvert) {
  AdsHandler* h = Ready();
  struct Case {
    const char* outcome;
    int expectedRuns;
  };
  // The second "close" follows a paid advert on purpose: it shows that neither the reward nor its
  // action carries over to an advert that was closed early.
  for (const Case c : {Case{"close", 0}, Case{"watch", 1}, Case{"close", 0}}) {
    sdk.settings.watchOutcome = c.outcome;
    // Waits for the reload after the previous round. Without a ready advert the handler would open
    // the panel instead of showing one, and the round would prove nothing.
    ASSERT_TRUE(fixture.StepUntil([&] { return sdk.IsRewardedAdReady(kRewarded); }));
    int runs = 0;
    h->ShowRewardedAds([&] { ++runs; });
    EXPECT_EQ(runs, 0) << "not before the SDK reports the reward";
    EXPECT_FALSE(notFound->activeSelf());
    // Long enough for the advert to end, as the next check confirms, so a count of 0 means no
    // reward rather than one still to come.
    fixture.StepSeconds(4.0f);
    EXPECT_FALSE(sdk.CurrentAdvert());
    EXPECT_EQ(runs, c.expectedRuns) << c.outcome;
  }
}

TEST_F(AdsHandlerTest, OneRewardPaysTheLastRequestOnce) {
  AdsHandler* h = Ready();
  int first = 0, second = 0;
  h->ShowRewardedAds([&] { ++first; });
  fixture.StepSeconds(1.0f);
  // Asked again before the reward: the second request's action replaces the first.
  h->ShowRewardedAds([&] { ++second; });
  // The only loaded advert is on screen, so the second request finds none ready and opens the
  // panel. It has still stored its action, which the running advert then pays.
  EXPECT_TRUE(notFound->activeSelf());
  fixture.StepSeconds(3.0f);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1) << "the last request's action wins";

  // Reloaded after the dismissal; the next advert pays only its own request, once.
  notFound->SetActive(false);
  fixture.StepSeconds(1.1f);
  int third = 0;
  h->ShowRewardedAds([&] { ++third; });
  fixture.StepSeconds(6.0f);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(third, 1);
  // The last action stays stored for authoring-time bindings.
  h->RewardPlayer();
  EXPECT_EQ(third, 2);
}

TEST_F(AdsHandlerTest, NoRewardedAdvertReadyShowsThePanelAndLoads) {
  // Set before the handler exists, so that its very first load already fails.
  sdk.settings.fillRate = 0.0f;
  AdsHandler* h = Create();
  notFound = fixture.Create("AdsNotFound");
  notFound->SetActive(false);
  h->AdsNotFound = notFound;
  fixture.StepSeconds(1.7f);
  // Taken after start-up because the handler's own loads count too. No frame is stepped before the
  // comparison, so the one extra load must come from ShowRewardedAds itself and not from a timed
  // retry.
  const int loadsBefore = Loads(AdKind::Rewarded);
  int runs = 0;
  h->ShowRewardedAds([&] { ++runs; });
  EXPECT_TRUE(notFound->activeSelf());
  EXPECT_EQ(Loads(AdKind::Rewarded), loadsBefore + 1);
  fixture.StepSeconds(10.0f);
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(AdsHandler::IsRewardedAdReady());
}

TEST_F(AdsHandlerTest, InterstitialMomentsFollowTheirSwitches) {
  struct Moment {
    const char* name;
    std::string_view key;
    void (AdsHandler::*show)();
  };
  const Moment moments[] = {
      {"pause", SharedPref::CanShowPauseAds, &AdsHandler::ShowAdsAtPause},
      {"lose", SharedPref::CanShowGameLossAds, &AdsHandler::ShowAdsAtLose},
      {"win", SharedPref::CanShowGameWinAds, &AdsHandler::ShowAdsAtGameWin},
  };
  AdsHandler* h = Ready();
  for (const Moment& m : moments) {
    // Absent, 0, 2 and 1, of which only 1 shows an advert. The 2 guards against reading the switch
    // as "anything but zero".
    for (std::optional<int> value :
         {std::optional<int>{}, std::optional<int>{0}, std::optional<int>{2}, std::optional<int>{1}}) {
      store.values.clear();
      if (value) store.SetInt(m.key, *value);
      // An advert must be ready in every round, or a missing show could not be put down to the
      // switch.
      fixture.StepUntil([&] { return sdk.IsInterstitialReady(kInterstitial); });
      const int shownBefore = sdk.showCount();
      test::LogCapture log;
      (h->*m.show)();
      const bool on = value == 1;
      EXPECT_EQ(sdk.showCount(), shownBefore + (on ? 1 : 0)) << m.name << " = " << value.value_or(-1);
      if (m.show == &AdsHandler::ShowAdsAtGameWin) {
        // The win moment logs its switch as an error line whether or not an advert follows, and an
        // absent key is logged as 0.
        EXPECT_TRUE(log.HasError(" can show win = " + std::to_string(value.value_or(0))));
      }
      fixture.StepSeconds(3.5f);  // the advert ends and the next one loads
    }
  }
}

TEST_F(AdsHandlerTest, PopupAdvertEveryFifthCountedCall) {
  AdsHandler* h = Ready();
  store.SetInt(SharedPref::CanShowPopupAds, 0);
  h->ShowPopupsAds();
  EXPECT_FALSE(store.Has(SharedPref::PopupAdsSkipCount)) << "calls while switched off are not counted";

  store.SetInt(SharedPref::CanShowPopupAds, 1);
  store.SetInt(SharedPref::PopupAdsSkipCount, 8);  // counted in earlier runs
  std::vector<int> shownAt;
  // The stored count goes from 8 to 16 over these eight calls. Adverts come at multiples of five:
  // the second call makes 10 and the seventh makes 15. A counter restarted at each launch would
  // show the first one at the fifth call instead.
  for (int call = 1; call <= 8; ++call) {
    fixture.StepUntil([&] { return sdk.IsInterstitialReady(kInterstitial); });
    const int before = sdk.showCount();
    h->ShowPopupsAds();
    // Read after the call, so the recorded number already includes the call that showed the
    // advert.
    if (sdk.showCount() > before) shownAt.push_back(store.GetInt(SharedPref::PopupAdsSkipCount, 0));
    fixture.StepSeconds(3.5f);
  }
  EXPECT_EQ(store.GetInt(SharedPref::PopupAdsSkipCount, 0), 16);
  EXPECT_EQ(shownAt, (std::vector<int>{10, 15}));
}

TEST_F(AdsHandlerTest, FailedLoadsRetryWithGrowingDelay) {
  auto interstitialLoads = [&] {
    std::vector<double> times;
    for (const auto& call : sdk.loadCalls())
      if (call.kind == AdKind::Interstitial) times.push_back(call.time);
    return times;
  };
  sdk.settings.fillRate = 0.0f;
  // With no latency, the gap between two loads is the retry delay plus about a frame, which the
  // tolerance of 0.05 absorbs.
  sdk.settings.loadLatencySeconds = 0.0f;
  Create();
  // Eight loads have seven waits between them, 190 seconds in all, so the step limit has to leave
  // room for that much game time.
  fixture.StepUntil([&] { return interstitialLoads().size() >= 8; }, 60 * 400);
  std::vector<double> times = interstitialLoads();
  ASSERT_GE(times.size(), 8u);
  // Each wait is counted from the failure, which arrives one frame after its load.
  const double expected[] = {2, 4, 8, 16, 32, 64, 64};
  for (std::size_t i = 0; i < 7; ++i)
    EXPECT_NEAR(times[i + 1] - times[i], expected[i], 0.05) << "after failure " << i + 1;

  // A success in between starts again at 2 seconds.
  sdk.settings.fillRate = 1.0f;
  // The next retry may be up to 64 seconds away, hence the generous limit.
  ASSERT_TRUE(fixture.StepUntil([&] { return sdk.IsInterstitialReady(kInterstitial); }, 60 * 100));
  EXPECT_EQ(AdsHandler::Instance()->interstitialRetryAttempt, 0);
  AdsHandler::Instance()->ShowInterstitial();
  // Switched off while the advert is showing, so that the reload asked for at its dismissal is the
  // first failure after a success.
  sdk.settings.fillRate = 0.0f;
  ASSERT_TRUE(fixture.StepUntil([&] { return !sdk.CurrentAdvert(); }, 60 * 10));
  const std::size_t reload = interstitialLoads().size() - 1;  // asked for at the dismissal
  // Just over the first delay of 2 seconds. If the attempt count had not been reset, the next load
  // would be 64 seconds off and the size check below would fail.
  fixture.StepSeconds(2.1f);
  times = interstitialLoads();
  ASSERT_GT(times.size(), reload + 1);
  EXPECT_NEAR(times[reload + 1] - times[reload], 2.0, 0.05);
}

TEST_F(AdsHandlerTest, BannerToggleShowsThenHides) {
  AdsHandler* h = Ready();
  test::LogCapture log;
  h->ShowBannerAd();
  // The banner is not loaded at start-up, so the first call has to wait for its load; the second
  // acts at once and is checked without a step.
  fixture.StepSeconds(1.1f);
  EXPECT_TRUE(sdk.IsBannerVisible(kBanner));
  EXPECT_TRUE(h->isBannerShowing);
  EXPECT_TRUE(log.HasInfo("Banner ad loaded"));
  h->ShowBannerAd();
  EXPECT_FALSE(sdk.IsBannerVisible(kBanner));
  EXPECT_FALSE(h->isBannerShowing);
  EXPECT_EQ(log.errors, (std::vector<std::string>{"False", "True"}));
}

}  // namespace
}  // namespace rb

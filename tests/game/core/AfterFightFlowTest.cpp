// The after-fight flow: each win is counted, and 1.5 s of real time later either the rate-us
// popup shows or the win interstitial is requested, by the table of stored values.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "GameManagerFixture.h"
#include "engine/services/SimulatedAdsSdk.h"
#include "game/core/SharedPref.h"
#include "game/services/AdsHandler.h"
#include "platform/BuildSettings.h"
#include "support/TestDevice.h"

namespace rb {
namespace {

// One id goes into the build settings and into the readiness queries below, so the tests ask about
// the same ad unit that the settings name.
constexpr const char* kInterstitial = "00000000000000a1";

// Puts a simulated ad SDK, a test device and an ads handler around the GameManager fixture. A test
// starts with the popup hidden, the win advert switched on and an interstitial loaded, then calls
// DoDrix and steps the clock past the 1.5 s wait.
class AfterFightFlowTest : public test::GameManagerFixture {
 protected:
  AfterFightFlowTest() {
    // Current() gives a reference to settings shared by the whole process, so the copy is taken
    // before the edits and written back in the destructor.
    saved_ = BuildSettings::Current();
    BuildSettings& b = BuildSettings::Current();
    b.adsSdkKey = std::string(86, 'k');
    b.interstitialAdUnitId = kInterstitial;
    b.rewardedAdUnitId = "00000000000000b2";
    b.bannerAdUnitId = "00000000000000c3";
    // The SDK and device are installed before the AdsHandler component is added, so the handler
    // finds them whenever it starts.
    Ads::Install(&sdk);
    Device::Install(&device);
    // The simulator advances in the fixture's own frames, so stepping the fixture also moves ad
    // loading forward.
    fixture.loop.AddHook(FrameLoop::Phase::Services, [this] { sdk.Update(); });
    popup = fixture.Create("RateUsPopup");
    popup->SetActive(false);
    ui->rateUsPanel.targetPopup = popup;
    fixture.Create("AdsHandler")->AddComponent<AdsHandler>();
    store.SetInt(SharedPref::CanShowGameWinAds, 1);
    fixture.StepUntil([&] { return sdk.IsInterstitialReady(kInterstitial); });
  }
  ~AfterFightFlowTest() override {
    // Both installed pointers refer to members of this object and must be cleared before those
    // members are destroyed.
    Ads::Install(nullptr);
    Device::Install(nullptr);
    BuildSettings::Current() = saved_;
  }

  bool InterstitialShown() const {
    auto ad = sdk.CurrentAdvert();
    // The kind is checked too, so another sort of advert on screen does not count as the win
    // advert.
    return ad && ad->kind == AdKind::Interstitial;
  }

  // Static because it runs in the initializer of sdk, before the fixture's constructor body.
  static AdsSimulationSettings Quick() {
    AdsSimulationSettings s;
    s.initLatencySeconds = 0.1f;
    s.loadLatencySeconds = 0.1f;
    return s;
  }

  SimulatedAdsSdk sdk{Quick(), 5};
  test::TestDevice device;
  GameObject* popup = nullptr;

 private:
  BuildSettings saved_;
};

// 8 wins with counter 4 leave no remainder and are allowed, while 5 leave 1 and are not. Only the
// stored text "true" blocks a multiple; "false" and an empty string do not. A counter of 0 must
// give a refusal, not a division by zero.
TEST(RatePopupRule, AllowedOnMultiplesOfTheCounterUnlessRated) {
  struct Case {
    int winCount, rateCounter;
    const char* rateUs;
    bool allowed;
  };
  for (const Case c : {Case{4, 4, "", true}, Case{8, 4, "", true}, Case{5, 4, "", false}, Case{4, 4, "true", false},
                       Case{4, 4, "false", true}, Case{1, 0, "", false}, Case{3, 1, "", true}})
    EXPECT_EQ(GameManager::RatePopupAllowed(c.winCount, c.rateCounter, c.rateUs), c.allowed)
        << c.winCount << " wins, counter " << c.rateCounter << ", RateUS '" << c.rateUs << "'";
}

// One manager and one SDK serve all the rows, so each row first restores the store, the popup and
// a loaded advert.
TEST_F(AfterFightFlowTest, RatePopupOrWinAdvertByTheStoredValues) {
  struct Case {
    const char* what;
    // An empty optional leaves its key out of the store, which exercises the manager's fallback
    // for a value never received.
    std::optional<int> storedWins, rateCounter, iosNativeRate;
    const char* rateUs;
    int level;     // already raised by the win
    bool allowed;  // the counter allows the popup
    bool popup;
  };
  // With 3 stored wins the new count is 4, a multiple of counter 4. Native rate 2 also divides 4,
  // so the popup stays hidden and the advert shows; rate 3 leaves 1, so the popup opens. The new
  // count equals the level in every row, so the table cannot tell which of them the native rate
  // divides.
  const Case cases[] = {
      {"first win, remote values not stored yet", std::nullopt, std::nullopt, std::nullopt, "", 1, false, false},
      {"fourth win, native rate 2 divides it", 3, 4, 2, "", 4, true, false},
      {"fourth win, native rate 3 does not", 3, 4, 3, "", 4, true, true},
      {"fourth win, native rate never stored", 3, 4, std::nullopt, "", 4, true, true},
      {"already rated", 3, 4, 3, "true", 4, false, false},
      {"counter 0 never allows it", 0, 0, 3, "", 1, false, false},
      {"sixth win is no multiple of 4", 5, 4, 3, "", 6, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store.values.clear();
    // Clearing the store also removed the advert switch set in the constructor.
    store.SetInt(SharedPref::CanShowGameWinAds, 1);
    if (c.storedWins) store.SetInt(SharedPref::winCount, *c.storedWins);
    if (c.rateCounter) store.SetInt(SharedPref::RateCounter, *c.rateCounter);
    if (c.iosNativeRate) store.SetInt(SharedPref::iosNativeRate, *c.iosNativeRate);
    store.SetString(SharedPref::RateUS, c.rateUs);
    store.SetInt(SharedPref::Level, c.level);
    popup->SetActive(false);
    // The previous row's advert must be gone and a new one loaded, or a row that expects an advert
    // would fail for lack of one.
    ASSERT_TRUE(fixture.StepUntil([&] { return !sdk.CurrentAdvert() && sdk.IsInterstitialReady(kInterstitial); }));

    test::LogCapture log;
    gm->DoDrix();
    EXPECT_EQ(store.GetInt(SharedPref::winCount, 0), c.storedWins.value_or(0) + 1) << "the win is counted at once";
    EXPECT_EQ(gm->ratePopupCounter, c.rateCounter.value_or(4));
    // 1.4 s ends just before the 1.5 s wait and the further 0.2 s just after it, so the two checks
    // bracket the delay.
    fixture.StepSeconds(1.4f);
    EXPECT_FALSE(popup->activeSelf());
    EXPECT_FALSE(InterstitialShown());

    fixture.StepSeconds(0.2f);
    EXPECT_EQ(popup->activeSelf(), c.popup);
    EXPECT_EQ(InterstitialShown(), !c.popup);
    EXPECT_EQ(log.HasInfo("Called Ads At Game WIn"), !c.popup);
    // This message follows the counter rule alone: in the row with native rate 2 it is logged
    // although the advert is shown.
    EXPECT_EQ(log.HasInfo("Inside RateUS game Popup"), c.allowed);
    sdk.CloseShownAd();
  }
}

TEST_F(AfterFightFlowTest, WaitIsRealTimeSoAPausedGameDoesNotDelayIt) {
  store.SetInt(SharedPref::winCount, 3);
  store.SetInt(SharedPref::RateCounter, 4);
  store.SetInt(SharedPref::Level, 4);
  const float savedScale = Time::timeScale;
  // At scale 0 a wait in scaled time would never end, so the popup can open only if real time is
  // counted.
  Time::timeScale = 0.0f;
  gm->DoDrix();
  fixture.StepSeconds(1.6f);
  // The scale is static and would carry over into later tests.
  Time::timeScale = savedScale;
  EXPECT_TRUE(popup->activeSelf());
}

// The popup does not stack on a win screen still up: it opens once that screen has closed.
TEST_F(AfterFightFlowTest, RatePopupWaitsForTheWinScreenToClose) {
  store.SetInt(SharedPref::winCount, 3);
  store.SetInt(SharedPref::RateCounter, 4);
  store.SetInt(SharedPref::Level, 4);
  GameObject* win = fixture.Create("WinScreen");
  ui->winPopup.targetPanel = win;
  gm->DoDrix();
  // Twice the 1.5 s wait, so by now only the open win screen holds the popup back.
  fixture.StepSeconds(3.0f);
  EXPECT_FALSE(popup->activeSelf()) << "opened over the win screen";
  win->SetActive(false);
  fixture.Step(2);
  EXPECT_TRUE(popup->activeSelf());
  EXPECT_FALSE(InterstitialShown());
}

// The first win is no multiple of the fallback counter 4, which rules out the popup; with the
// switch at 0 the advert is ruled out too, so nothing may show.
TEST_F(AfterFightFlowTest, WinAdvertFollowsItsRemoteSwitch) {
  store.SetInt(SharedPref::CanShowGameWinAds, 0);
  store.SetInt(SharedPref::Level, 1);
  gm->DoDrix();
  fixture.StepSeconds(1.6f);
  EXPECT_FALSE(popup->activeSelf());
  EXPECT_FALSE(InterstitialShown());
}

}  // namespace
}  // namespace rb

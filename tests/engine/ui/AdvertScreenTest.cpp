// The advert screen a window shows over the game: what it says about the advert on screen, where
// it draws, its close button, the reward paid only for an advert watched to its end, and the
// game held beneath it; a headless runtime has no screen and holds nothing.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/runtime/Runtime.h"
#include "engine/scene/FrameLoop.h"
#include "engine/ui/AdvertScreen.h"
#include "engine/ui/UiDrawList.h"
#include "engine/ui/UiDriver.h"
#include "engine/ui/UiSystem.h"
#include "platform/Audio.h"
#include "platform/BuildSettings.h"
#include "platform/Input.h"
#include "support/SceneFixture.h"
#include "support/ShippedRuntime.h"
#include "support/TestAds.h"

namespace rb {
namespace {

using test::kInterstitialUnit;
using test::kRewardedUnit;

TEST(AdvertScreenTexts, SayWhatTheAdvertOnScreenIs) {
  struct Case {
    const char* name;
    AdKind kind;
    std::string customData;
    double elapsed, length;
    bool closable, finished;
    std::string title, countdown, reward;
    bool warning, closeButton;
    float progress;
  };
  const Case cases[] = {
      {"rewarded, closable early", AdKind::Rewarded, "+100 COINS", 1.2, 5.0, true, false, "REWARDED ADVERT",
       "REWARD IN 4 S", "REWARD: +100 COINS", true, true, 0.24f},
      {"rewarded, no close yet", AdKind::Rewarded, "A NEW WEAPON", 0.5, 5.0, false, false, "REWARDED ADVERT",
       "REWARD IN 5 S", "REWARD: A NEW WEAPON", false, false, 0.1f},
      {"rewarded, played out", AdKind::Rewarded, "+100 COINS", 5.0, 5.0, true, true, "REWARDED ADVERT", "REWARD EARNED",
       "REWARD: +100 COINS", false, true, 1.0f},
      {"rewarded, reward not named", AdKind::Rewarded, "", 4.01, 5.0, true, false, "REWARDED ADVERT", "REWARD IN 1 S",
       "REWARD AT THE END", true, true, 0.802f},
      {"interstitial", AdKind::Interstitial, "", 2.0, 5.0, false, false, "ADVERT", "ENDS IN 3 S", "", false, false,
       0.4f},
      {"interstitial, over", AdKind::Interstitial, "", 6.0, 5.0, true, false, "ADVERT", "ADVERT OVER", "", false, true,
       1.0f},
  };
  for (const Case& c : cases) {
    ShownAdvert ad;
    ad.kind = c.kind;
    ad.customData = c.customData;
    ad.elapsedSeconds = c.elapsed;
    ad.lengthSeconds = c.length;
    ad.closable = c.closable;
    ad.finished = c.finished;
    const AdvertScreen::Texts t = AdvertScreen::Describe(ad);
    EXPECT_EQ(t.title, c.title) << c.name;
    EXPECT_EQ(t.countdown, c.countdown) << c.name;
    EXPECT_EQ(t.reward, c.reward) << c.name;
    EXPECT_EQ(!t.warning.empty(), c.warning) << c.name;
    EXPECT_EQ(t.closeButton, c.closeButton) << c.name;
    EXPECT_NEAR(t.progress, c.progress, 1e-3f) << c.name;
  }
}

// Counts the frames the game gets: what a held game must not see.
class GameClock final : public Component {
 public:
  int updates = 0, fixedSteps = 0;
  std::function<void()> inNextFixedStep;  // as a knock-out asks for an interstitial
  void Update() override { ++updates; }
  void FixedUpdate() override {
    ++fixedSteps;
    if (inNextFixedStep) std::exchange(inNextFixedStep, nullptr)();
  }
};

// A scene with the UI system, the simulated SDK driven as the runtime drives it, the advert
// screen, and a rewarded and an interstitial advert loaded.
class AdvertScreenTest : public ::testing::Test, public test::SceneFixture {
 public:
  AdvertScreenTest() : sdk(test::QuickAds(), 11), screen(loop), driver(ui.input()) {
    InputBindings::ResetToDefaults();
    Ads::Install(&sdk);
    ui.Attach(loop);
    ui.input().SetScreenSize(1280, 720);
    ui.focus().onPause = [this] { ++pauses; };
    loop.AddHook(FrameLoop::Phase::Services, [this] {
      sdk.Update();
      screen.Refresh();
    });
    clock = Create("Game")->AddComponent<GameClock>();
    // Under the advert, a button of the game's that a press must not reach.
    Canvas* canvas = UiFactory::CreateCanvas("Canvas");
    Button* game = UiFactory::CreateButton("GameButton", &canvas->transform(), {1280, 720});
    game->onClick.AddListener([this] { ++gameClicks; });
    sdk.SetSdkKey(std::string(86, 'k'));
    sdk.InitializeSdk();
    StepSeconds(0.6f);
    sdk.LoadRewardedAd(kRewardedUnit);
    sdk.LoadInterstitial(kInterstitialUnit);
    StepSeconds(1.1f);
    connections.push_back(sdk.rewarded.rewardReceived.Connect([this](const AdInfo&, const AdReward&) { ++rewards; }));
    connections.push_back(sdk.rewarded.hidden.Connect([this](const AdInfo&) { ++hidden; }));
    connections.push_back(sdk.interstitial.hidden.Connect([this](const AdInfo&) { ++hidden; }));
  }
  ~AdvertScreenTest() override {
    connections.clear();
    Ads::Install(nullptr);
    InputBindings::ResetToDefaults();
  }

  // Two frames: the press, then the release and its click.
  UiDriver::Result Click(const char* name) {
    const UiDriver::Result r = driver.ClickButton(name);
    Step(2);
    return r;
  }
  void Tap(Key key) {
    ui.input().PressKey(key);
    Step();
    ui.input().ReleaseKey(key);
    Step();
  }
  std::map<std::string, Rect> Drawn() {
    std::map<std::string, Rect> rects;
    for (const UiDrawItem& item : BuildUiDrawList(scene())) rects[item.objectName] = item.rect;
    return rects;
  }
  // Over a few frames: how many of the game's updates, fixed steps and clock moved on (3 when
  // the game runs, 0 when it is held).
  int GameMoves() {
    const int updates = clock->updates, steps = clock->fixedSteps;
    const auto time = Time::time;
    Step(6);
    return (clock->updates > updates) + (clock->fixedSteps > steps) + (Time::time > time);
  }
  bool GameRuns() { return GameMoves() == 3; }
  bool GameHeld() { return GameMoves() == 0; }

  test::TestAdUnits units;
  SimulatedAdsSdk sdk;
  UiSystem ui;
  AdvertScreen screen;
  UiDriver driver;
  GameClock* clock = nullptr;
  std::vector<AdsConnection> connections;
  int rewards = 0, hidden = 0, gameClicks = 0, pauses = 0;
};

TEST_F(AdvertScreenTest, RewardedAdvertPaysOnlyWhenWatchedToItsEnd) {
  ASSERT_FALSE(screen.shown());
  ASSERT_TRUE(GameRuns());

  // Watched: the screen names the reward and counts down; the reward comes at the end.
  sdk.ShowRewardedAd(kRewardedUnit, {}, "+100 COINS");
  Step();
  ASSERT_TRUE(screen.shown());
  EXPECT_EQ(screen.title()->text, "REWARDED ADVERT");
  EXPECT_EQ(screen.reward()->text, "REWARD: +100 COINS");
  EXPECT_EQ(screen.countdown()->text, "REWARD IN 3 S");
  StepSeconds(2.5f);
  EXPECT_EQ(screen.countdown()->text, "REWARD IN 1 S");
  EXPECT_EQ(rewards, 0) << "nothing is paid before the end";
  StepSeconds(0.6f);
  EXPECT_EQ(rewards, 1);
  EXPECT_FALSE(screen.shown()) << "a watched advert goes at its end";

  // Closed early with the screen's close button: no reward, and the game comes back.
  sdk.LoadRewardedAd(kRewardedUnit);
  StepSeconds(1.1f);
  sdk.ShowRewardedAd(kRewardedUnit, {}, "+100 COINS");
  StepSeconds(1.0f);
  ASSERT_TRUE(screen.shown());
  EXPECT_FALSE(screen.warning()->text.empty()) << "closing now forfeits the reward, and the screen says so";
  ASSERT_EQ(Click(AdvertScreen::kCloseButtonName), UiDriver::Result::Queued);
  StepSeconds(3.0f);
  EXPECT_EQ(rewards, 1) << "an advert closed early pays nothing";
  EXPECT_EQ(hidden, 2);
  EXPECT_FALSE(screen.shown());
  EXPECT_TRUE(GameRuns());
}

TEST_F(AdvertScreenTest, HoldsTheGameBeneathUntilTheInterstitialIsClosed) {
  sdk.settings.closeButtonSeconds = 1.5f;
  sdk.settings.watchOutcome = "manual";
  // Asked for in the middle of a physics step: the rest of that frame's game is held already.
  clock->inNextFixedStep = [this] { sdk.ShowInterstitial(kInterstitialUnit); };
  int updates = clock->updates;
  for (int frame = 0; frame < 3 && clock->inNextFixedStep; ++frame) {
    updates = clock->updates;
    Step();
  }
  ASSERT_TRUE(screen.shown());
  EXPECT_EQ(clock->updates, updates);
  EXPECT_EQ(screen.title()->text, "ADVERT");
  EXPECT_TRUE(screen.reward()->text.empty());
  EXPECT_TRUE(GameHeld()) << "the game is held beneath the advert";
  // A fixed step shortened as the game went into slow motion finds no steps owed while held.
  const float fixedStep = Time::fixedDeltaTime;
  Time::fixedDeltaTime = 0.001f;
  EXPECT_TRUE(GameHeld());
  Time::fixedDeltaTime = fixedStep;

  // No close button yet: a click, Esc or the pause reach neither the advert nor the game.
  EXPECT_EQ(Click(AdvertScreen::kCloseButtonName), UiDriver::Result::NotFound);
  Tap(Key::Escape);
  driver.ClickAt({200.0f, 600.0f});
  Step(2);
  EXPECT_TRUE(screen.shown());
  EXPECT_EQ(gameClicks, 0) << "the backdrop takes the presses meant for the game";

  StepSeconds(1.4f);
  ASSERT_TRUE(screen.closeButton()->isActiveAndEnabled());
  EXPECT_TRUE(GameHeld()) << "still held while the close button waits";
  Tap(Key::Escape);  // the close button is the screen's cancel button
  EXPECT_FALSE(screen.shown());
  EXPECT_EQ(hidden, 1);
  EXPECT_EQ(gameClicks, 0);
  EXPECT_TRUE(GameRuns()) << "a closed interstitial gives the game back";
}

TEST_F(AdvertScreenTest, CoversTheScreenWithTheCloseButtonInItsCorner) {
  for (Vector2 size : {Vector2{1280, 720}, Vector2{800, 600}, Vector2{2560, 1440}}) {
    ui.input().SetScreenSize(static_cast<int>(size.x), static_cast<int>(size.y));
    sdk.ShowRewardedAd(kRewardedUnit, {}, "+100 COINS");
    Step();
    ASSERT_TRUE(screen.shown());
    auto rects = Drawn();
    const Rect backdrop = rects.at("AdvertBackdrop");
    EXPECT_NEAR(backdrop.x, 0, 0.5f);
    EXPECT_NEAR(backdrop.y, 0, 0.5f);
    EXPECT_NEAR(backdrop.width, size.x, 0.5f);
    EXPECT_NEAR(backdrop.height, size.y, 0.5f);
    const Rect close = rects.at(AdvertScreen::kCloseButtonName);
    EXPECT_GT(close.x, size.x * 0.8f) << size.x;
    EXPECT_GE(close.x, 0.0f);
    EXPECT_LE(close.x + close.width, size.x);
    EXPECT_GE(close.y, 0.0f);
    EXPECT_LE(close.y + close.height, size.y);
    for (const char* name : {"AdvertTitle", "AdvertCountdown", "AdvertReward", "AdvertVideo"}) {
      const Rect r = rects.at(name);
      EXPECT_GE(r.x, 0.0f) << name << " at " << size.x;
      EXPECT_LE(r.x + r.width, size.x + 0.5f) << name << " at " << size.x;
      EXPECT_TRUE(Rect::Intersect(r, close).empty()) << name << " under the close button at " << size.x;
    }
    ASSERT_EQ(Click(AdvertScreen::kCloseButtonName), UiDriver::Result::Queued);
    StepSeconds(1.1f);  // the next advert loads
    sdk.LoadRewardedAd(kRewardedUnit);
    StepSeconds(1.1f);
  }
}

TEST(AdvertScreenRuntime, OnlyAWindowedRuntimeShowsAdvertsAndHoldsTheGame) {
  for (bool headless : {true, false}) {
    test::TempDir dir;
    RuntimeOptions options = test::ShippedRuntimeOptions(dir);
    options.headless = headless;
    Runtime runtime(options);
    EXPECT_EQ(GameObject::Find(AdvertScreen::kCanvasName) != nullptr, !headless) << headless;
    // A sound playing in the game, and an interstitial from the shipped settings' unit.
    auto* sound = runtime.scene().CreateObject("Sound")->AddComponent<AudioSource>();
    sound->clip = std::make_shared<AudioClip>("Hum", 1000, std::vector<float>(60000, 0.0f));
    sound->Play();
    Ads& ads = Ads::Get();
    const std::string unit = BuildSettings::Current().interstitialAdUnitId;
    ads.SetSdkKey(BuildSettings::Current().adsSdkKey);
    ads.InitializeSdk();
    for (int i = 0; i < 600 && !ads.IsInterstitialReady(unit); ++i) {
      if (ads.IsInitialized() && i % 60 == 0) ads.LoadInterstitial(unit);
      runtime.Frame();
    }
    ASSERT_TRUE(ads.IsInterstitialReady(unit)) << headless;
    ads.ShowInterstitial(unit);
    runtime.Frame();
    const double gameTime = Time::time;
    const float soundTime = sound->time();
    runtime.Frame();
    runtime.Frame();
    ASSERT_TRUE(ads.CurrentAdvert()) << headless;
    EXPECT_EQ(runtime.loop().held(), !headless) << headless;
    EXPECT_EQ(Time::time > gameTime, headless) << "game time under the advert, headless " << headless;
    EXPECT_EQ(sound->time() > soundTime, headless) << "the game's sound under the advert, headless " << headless;
  }
}

}  // namespace
}  // namespace rb

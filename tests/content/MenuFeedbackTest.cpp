// The shipped game, run by the headless runtime and pressed through the input as a player
// presses: the shop tiles' portraits and the preview stand, the pause popup's ways out, and
// the answers the menus give to presses that change nothing.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "content/AssetPaths.h"
#include "content/ShopStand.h"
#include "content/StartScene.h"
#include "engine/runtime/Runtime.h"
#include "engine/ui/UiDriver.h"
#include "engine/ui/UiSystem.h"
#include "game/core/GameManager.h"
#include "game/core/SharedPref.h"
#include "game/services/AdsHandler.h"
#include "game/shop/CharacterBuyConfig.h"
#include "game/shop/CharacterPreview.h"
#include "game/shop/UpgradeButtonLook.h"
#include "game/ui/ScreenNotice.h"
#include "game/ui/UiHandler.h"
#include "platform/BuildSettings.h"
#include "platform/Camera.h"
#include "platform/Input.h"
#include "platform/Render.h"
#include "platform/Review.h"
#include "platform/Store.h"
#include "support/ClassWide.h"
#include "support/SceneFixture.h"
#include "support/ShippedRuntime.h"

namespace rb {
namespace {

// Builds the start scene in a real Runtime and drives it frame by frame, so a button press travels
// from the UI driver through the runtime's input to the menus. The fixture's constructor builds
// the scene, waits and clears the privacy notice, leaving each test to begin at the main menu.
// Tests then mix presses, direct handler calls and store writes with frames, and read the outcome
// from the UI handler, the static game state and the store. A change made by a direct call or a
// store write needs a frame before its effect on the menus is checked.
class RefusingOpener final : public UrlOpener {
 public:
  bool OpenURL(std::string_view) override { return false; }
};

class MenuFeedback : public ::testing::Test {
 protected:
  // The handler is looked up only after Build, since the scene has to exist first. A fatal failure
  // inside Click here makes the test framework skip the test body.
  MenuFeedback() : runtime_(test::ShippedRuntimeOptions(dir_)) {
    StartScene::Build(runtime_.scene(), StartOptions{});
    ui = UiHandler::Instance();
    // Past the transition; the privacy notice accepted.
    RunSeconds(2.5f);
    if (ui->general.privacyOK && ui->general.privacyOK->gameObject().activeInHierarchy()) Click("privacyOK");
  }
  // Counts frames at 60 to the second and drops any fraction: 2.5 runs 150 frames, 0.5 runs 30. It
  // does not look at game time, so it still returns when the time scale is zero.
  void RunSeconds(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) runtime_.Frame();
  }
  // Queued means only that the driver accepted the press, so frames must run before its effect can
  // be read. The assertion returns from this helper alone; the calling test carries on after a
  // failed press.
  void Click(std::string_view name) {
    ASSERT_EQ(driver.ClickButton(name), UiDriver::Result::Queued) << name;
    runtime_.Frame();
    runtime_.Frame();
  }
  // An empty reference counts as hidden, and so does an active object under an inactive parent.
  static bool Shown(const Ref<GameObject>& g) { return g && g->activeInHierarchy(); }
  // A handler without a notice reads as empty text, the same as a notice that has expired.
  std::string Notice() const { return ui->notice ? ui->notice->text() : std::string(); }

  // Declaration order matters: the runtime's options use the folder and the driver uses the
  // runtime's input. Destruction runs the other way, so the runtime is gone before its folder.
  test::TempDir dir_;
  Runtime runtime_;
  UiDriver driver{runtime_.input()};
  UiHandler* ui = nullptr;
};

// Each tile looks at its own fighter: a camera standing at that fighter's plinth, one per tile;
// the preview stand follows the fighter in use.
TEST_F(MenuFeedback, ShopTilesShowTheirOwnFighterAndThePreviewTheOneInUse) {
  Click("skinBtn");
  ASSERT_TRUE(Shown(ui->skinAndStore.targetPopup));
  // The exact count also guards the fixed indexes 0 and 1 used further down.
  ASSERT_EQ(ui->characterBuyConfigs.size(), 7u);
  std::vector<const Camera*> seen;
  for (const Ref<CharacterBuyConfig>& entry : ui->characterBuyConfigs) {
    const int index = entry->itemConfig.index;
    SCOPED_TRACE(index);
    Transform* portrait = entry->transform().Find("Portrait");
    ASSERT_NE(portrait, nullptr);
    const auto* view = portrait->gameObject().GetComponent<CameraView>();
    ASSERT_TRUE(view && view->source);
    EXPECT_TRUE(view->source->isActiveAndEnabled()) << "the shop is open";
    // Plinths stand in a row along x: index 0 is at the origin of the stand, index 3 at three
    // spacings from it.
    const Vector3 stand = ShopStand::kOrigin + Vector3{ShopStand::kSpacing * static_cast<float>(index), 0, 0};
    const Vector3 eye = view->source->transform().position();
    // The camera's height is zeroed so that a raised camera does not count as a distant one.
    EXPECT_LT(Vector3::Distance({eye.x, 0, eye.z}, stand), 3.0f);
    // It looks toward its fighter, not away.
    EXPECT_GT(Vector3::Dot(view->source->transform().forward(), stand + Vector3{0, 1.2f, 0} - eye), 0.0f);
    // Each camera is compared with those of the tiles before it, so two tiles sharing one camera
    // fail here.
    for (const Camera* other : seen) EXPECT_NE(other, view->source.get());
    seen.push_back(view->source.get());
  }

  GameObject* cam = ui->general.characterSelectionCam.get();
  ASSERT_TRUE(cam && cam->activeInHierarchy());
  auto* preview = cam->GetComponent<CharacterPreview>();
  ASSERT_NE(preview, nullptr);
  auto* popupView = ui->skinAndStore.targetPopup->transform().FindDeep("Preview");
  ASSERT_NE(popupView, nullptr);
  // The popup's picture must come from the very camera that carries the preview component, or the
  // stand could turn without the popup showing it.
  EXPECT_EQ(popupView->gameObject().GetComponent<CameraView>()->source.get(), cam->GetComponent<Camera>());

  // Buy fighter 1; the stand turns to it.
  Store::Get().SetInt(SharedPref::Coins, ui->characterBuyConfigs[1]->itemConfig.price);
  ui->characterBuyConfigs[1]->UnlockCharacter();
  runtime_.Frame();
  ASSERT_NE(preview->shown(), nullptr);
  EXPECT_EQ(preview->shown()->gameObject().name, "Stand1");
  EXPECT_LT(Vector3::Distance(cam->transform().position(), preview->shown()->position()), preview->distance + 1.5f);
  EXPECT_TRUE(ui->characterBuyConfigs[1]->transform().Find("InUse")->gameObject().activeSelf());

  Click("closeBtn");
  EXPECT_FALSE(Shown(ui->skinAndStore.targetPopup));
  const auto* view = ui->characterBuyConfigs[0]->transform().Find("Portrait")->gameObject().GetComponent<CameraView>();
  EXPECT_FALSE(view->source->isActiveAndEnabled()) << "no portrait camera runs with the shop closed";
  EXPECT_FALSE(ui->mainUiPanel.hairBtn->gameObject().activeInHierarchy()) << "no hair tab: fighters come whole";
}

TEST_F(MenuFeedback, PausePopupLeadsBackToTheMenuOrOutOfTheGame) {
  Click("playBtn");
  RunSeconds(0.5f);
  ASSERT_TRUE(GameManager::startGame);
  Click("pause");
  ASSERT_TRUE(Shown(ui->pause.targetPopup));
  // Game time stands still from here, yet the next press works because Click advances frames.
  ASSERT_FLOAT_EQ(Time::timeScale, 0.0f);

  Click("menuBtn");
  runtime_.Frame();
  EXPECT_FALSE(Shown(ui->pause.targetPopup));
  EXPECT_FALSE(GameManager::startGame) << "the fight is dropped";
  EXPECT_FLOAT_EQ(Time::timeScale, 1.0f);
  EXPECT_TRUE(Shown(ui->mainUiPanel.targetPanel));
  EXPECT_TRUE(ui->mainUiPanel.playBtn->gameObject().activeInHierarchy());
  EXPECT_FALSE(ui->mainUiPanel.pause->gameObject().activeInHierarchy());
  // A level that was never stored also reads as 0, so this holds whether or not the key exists.
  EXPECT_EQ(Store::Get().GetInt(SharedPref::Level, 0), 0) << "leaving a fight wins nothing";

  // The next fight can be played, and quit from.
  Click("playBtn");
  RunSeconds(0.5f);
  EXPECT_TRUE(GameManager::startGame);
  Click("pause");
  // Checked before the press, so the request seen afterwards can only come from the quit button.
  EXPECT_FALSE(runtime_.quitRequested());
  Click("quitBtn");
  EXPECT_TRUE(runtime_.quitRequested());
}

TEST_F(MenuFeedback, PrivacyButtonSaysSoWhenNoBrowserCanOpenThePage) {
  RefusingOpener refusing;
  // The installed opener is kept so it can be put back; the refusing one lives on this test's
  // stack and must not stay installed after the test ends.
  UrlOpener* installed = UrlOpener::TryGet();
  for (UrlOpener* opener : {static_cast<UrlOpener*>(nullptr), static_cast<UrlOpener*>(&refusing)}) {
    SCOPED_TRACE(opener ? "refusing opener" : "no opener");
    UrlOpener::Install(opener);
    ui->OpenPolicyLink();
    runtime_.Frame();
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the notice begins with that text.
    EXPECT_EQ(Notice().rfind(UiHandler::kNoBrowser, 0), 0u) << Notice();
    EXPECT_NE(Notice().find(GameManager::privacyPolicyURL), std::string::npos);
    // The extra 0.2 s is a margin past the notice's lifetime. Waiting it out also means the second
    // case cannot pass on text left by the first.
    RunSeconds(ScreenNotice::kSeconds + 0.2f);
    EXPECT_EQ(Notice(), "") << "the notice goes away by itself";
  }
  UrlOpener::Install(installed);
  ui->OpenPolicyLink();  // the headless opener takes it: nothing to say
  runtime_.Frame();
  EXPECT_EQ(Notice(), "");
}

// Esc and a gamepad's Back on the main menu ask before the game ends; in a fight Esc still pauses.
TEST_F(MenuFeedback, BackOnTheMainMenuAsksWhetherToQuit) {
  UiSystem* system = UiSystem::Find(runtime_.scene());
  ASSERT_NE(system, nullptr);
  // As the executable wires them.
  system->focus().onPause = [] { UiHandler::Instance()->PauseKeyPressed(); };
  system->focus().onBack = [] { UiHandler::Instance()->BackKeyPressed(); };
  auto tap = [&](auto press, auto release) {
    press();
    runtime_.Frame();
    release();
    runtime_.Frame();
  };
  auto key = [&](Key k) { tap([&] { runtime_.input().PressKey(k); }, [&] { runtime_.input().ReleaseKey(k); }); };
  auto pad = [&](GamepadButton b) {
    tap([&] { runtime_.input().PressGamepadButton(b); }, [&] { runtime_.input().ReleaseGamepadButton(b); });
  };
  runtime_.input().SetGamepadConnected(true);
  const Ref<GameObject>& quit = ui->quitPopup.targetPopup;
  ASSERT_FALSE(Shown(quit));

  key(Key::Escape);
  ASSERT_TRUE(Shown(quit));
  EXPECT_FALSE(Shown(ui->pause.targetPopup));
  key(Key::Escape);  // Esc closes it again
  EXPECT_FALSE(Shown(quit));
  pad(GamepadButton::Back);
  ASSERT_TRUE(Shown(quit));
  pad(GamepadButton::East);  // B closes it
  EXPECT_FALSE(Shown(quit));
  key(Key::Escape);
  Click("noBtn");
  EXPECT_FALSE(Shown(quit));
  EXPECT_FALSE(runtime_.quitRequested());

  // Over another popup Esc only closes that one.
  Click("rateUsBtn");
  ASSERT_TRUE(Shown(ui->rateUsPanel.targetPopup));
  key(Key::Escape);
  EXPECT_FALSE(Shown(ui->rateUsPanel.targetPopup));
  EXPECT_FALSE(Shown(quit));

  // In a fight Esc pauses and never asks.
  Click("playBtn");
  RunSeconds(0.5f);
  ASSERT_TRUE(GameManager::startGame);
  key(Key::Escape);
  EXPECT_TRUE(Shown(ui->pause.targetPopup));
  EXPECT_FALSE(Shown(quit));
  Click("menuBtn");
  runtime_.Frame();
  ASSERT_FALSE(GameManager::startGame);

  // Keys alone: the focus starts on NO (a slip of Return keeps the game), YES is one step left.
  key(Key::Escape);
  ASSERT_TRUE(Shown(quit));
  EXPECT_EQ(EventSystem::focusedGameObject(), &ui->quitPopup.noBtn->gameObject());
  key(Key::Left);
  key(Key::Left);  // the first press shows the ring, the second moves it
  EXPECT_EQ(EventSystem::focusedGameObject(), &ui->quitPopup.yesBtn->gameObject());
  key(Key::Return);
  EXPECT_TRUE(runtime_.quitRequested());
}

// The no-browser notice is read where it stands: clear of the pause popup's title and buttons,
// on screen; RATE answers as the privacy button does.
TEST_F(MenuFeedback, NoBrowserNoticeStandsClearOfThePausePopupAndAnswersRateToo) {
  UrlOpener* installed = UrlOpener::TryGet();
  UrlOpener::Install(nullptr);
  Click("playBtn");
  RunSeconds(0.5f);
  Click("pause");
  ASSERT_TRUE(Shown(ui->pause.targetPopup));
  Click("privacyPolicy");
  ASSERT_EQ(Notice().rfind(UiHandler::kNoBrowser, 0), 0u) << Notice();

  auto screenRect = [](Transform& t) { return t.gameObject().GetComponent<RectTransform>()->screenRect(); };
  auto overlap = [](const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  };
  Transform* shownNotice = &ui->notice->label->transform();
  // The whole of what is drawn for the notice: its text and whatever carries it.
  for (Transform* t = shownNotice; t && t->parent(); t = t->parent())
    if (t->gameObject().GetComponent<Image>()) shownNotice = t;
  const Rect notice = screenRect(*shownNotice);
  Transform* window = ui->pause.targetPopup->transform().Find("Window");
  ASSERT_NE(window, nullptr);
  Transform* title = window->Find("Title");
  ASSERT_NE(title, nullptr);
  EXPECT_FALSE(overlap(notice, screenRect(*title))) << "over the PAUSED title";
  for (const Ref<Button>* b : {&ui->pause.closeBtn, &ui->pause.menuBtn, &ui->pause.quitBtn, &ui->pause.rateUs,
                               &ui->pause.privacyPolicy, &ui->pause.soundBtn})
    EXPECT_FALSE(overlap(notice, screenRect((*b)->transform()))) << (*b)->gameObject().name;
  const Rect screen{0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
  EXPECT_TRUE(screen.Contains({notice.x, notice.y}) &&
              screen.Contains({notice.x + notice.width - 1, notice.y + notice.height - 1}));

  // RATE in the pause popup, with no opener and with one that refuses.
  RefusingOpener refusing;
  for (UrlOpener* opener : {static_cast<UrlOpener*>(nullptr), static_cast<UrlOpener*>(&refusing)}) {
    SCOPED_TRACE(opener ? "refusing opener" : "no opener");
    UrlOpener::Install(opener);
    RunSeconds(ScreenNotice::kSeconds + 0.2f);
    ASSERT_EQ(Notice(), "");
    Click("rateUs");
    EXPECT_EQ(Notice().rfind(UiHandler::kNoStoreBrowser, 0), 0u) << Notice();
    EXPECT_NE(Notice().find(BuildSettings::Current().storePageUrl), std::string::npos) << Notice();
  }
  UrlOpener::Install(installed);
  RunSeconds(ScreenNotice::kSeconds + 0.2f);
  Click("rateUs");  // the headless opener takes it: nothing to say
  EXPECT_EQ(Notice(), "");
}

TEST_F(MenuFeedback, UpgradeButtonsLookUnusableWithoutCoinsAndAnswerEveryPress) {
  Button* health = ui->mainUiPanel.healthUpgradeBtn.get();
  auto* look = health->gameObject().GetComponent<UpgradeButtonLook>();
  ASSERT_NE(look, nullptr);
  const int price = ui->general.upgradePrices.front();
  // One coin short is the closest amount that must still be refused.
  Store::Get().SetInt(SharedPref::Coins, price - 1);
  runtime_.Frame();
  EXPECT_FALSE(look->affordable());
  EXPECT_EQ(health->GetComponent<Image>()->color, UpgradeButtonLook::kDimFace);
  // Click demands that the press is accepted, so the button must stay pressable while it looks
  // dimmed.
  Click("healthUpgradeBtn");
  EXPECT_EQ(Notice(), "NOT ENOUGH COINS: " + std::to_string(price) + " NEEDED");
  EXPECT_EQ(Store::Get().GetInt(SharedPref::HealthLevel, 1), 1);

  // Exactly the price must be enough, which fixes the other side of the boundary.
  Store::Get().SetInt(SharedPref::Coins, price);
  runtime_.Frame();
  EXPECT_TRUE(look->affordable());
  EXPECT_NE(health->GetComponent<Image>()->color, UpgradeButtonLook::kDimFace);
  Click("healthUpgradeBtn");
  EXPECT_EQ(Notice(), "HEALTH UP: LEVEL 2");
  runtime_.Frame();
  // The next level costs more than is left.
  EXPECT_FALSE(look->affordable());
}

// The lose screen's advice leads somewhere: "UPGRADE AND TRY AGAIN" only where the menu the loss
// leads back to sells a health upgrade within one press (the fist fight's panel); a lost pose or
// ninja fight advises how to fight instead. The other menus' popup sells earning, and health and
// damage only in the mixed game (for its fist fights).
TEST_F(MenuFeedback, EachLoseScreensAdviceLeadsToWhatItsMenuOffers) {
  struct Case {
    const char* what;
    GameType type;
    int angleTurn;
    const char* hint;
    bool popupHealth;  // the menu's upgrades popup sells health (when it has one)
  } cases[] = {
      {"fist", GameType::ragdoll, 0, UiHandler::kUpgradeHint, false},
      {"ninja", GameType::ninja, 0, UiHandler::kNinjaHint, false},
      {"pose alone", GameType::angle, 0, UiHandler::kPoseHint, false},
      {"pose in the mixed game", GameType::all, 1, UiHandler::kPoseHint, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameManager* manager = GameManager::Instance();
    manager->gameType = c.type;
    Store::Get().SetInt(SharedPref::AngleFightTurn, c.angleTurn);
    manager->SetLevel(true);
    RunSeconds(0.2f);
    ui->ShowLoseScreen();
    RunSeconds(0.2f);
    ASSERT_TRUE(Shown(ui->losePopup.targetPanel));
    EXPECT_EQ(ui->losePopup.hint->text, c.hint);
    ui->losePopup.continueBtn->onClick.Invoke();
    RunSeconds(0.2f);
    const bool panel = Shown(&ui->mainUiPanel.upgradeP->gameObject());
    const bool button = ui->mainUiPanel.upgradesBtn->gameObject().activeInHierarchy();
    EXPECT_NE(panel, button) << "one way to the upgrades, never two";
    if (button) {
      Click("upgradesBtn");
      ASSERT_TRUE(Shown(ui->upgradesPopup.targetPopup));
      EXPECT_EQ(ui->upgradesPopup.healthBtn->gameObject().activeInHierarchy(), c.popupHealth);
      EXPECT_TRUE(ui->upgradesPopup.earningBtn->gameObject().activeInHierarchy());
      // Alone it stands in the middle of the window, else at the right of the row.
      const float middle = ui->upgradesPopup.targetPopup->transform()
                               .Find("Window")
                               ->gameObject()
                               .GetComponent<RectTransform>()
                               ->screenRect()
                               .center()
                               .x;
      const float x = ui->upgradesPopup.earningBtn->GetComponent<RectTransform>()->screenRect().center().x;
      if (c.popupHealth) {
        EXPECT_GT(x, middle + 50.0f);
      } else {
        EXPECT_NEAR(x, middle, 1.0f);
      }
      Click("closeBtn");
      EXPECT_FALSE(Shown(ui->upgradesPopup.targetPopup));
    }
    if (std::string_view(c.hint) == UiHandler::kUpgradeHint) {
      EXPECT_TRUE(panel || c.popupHealth);
    }
  }
}

// The reason under a dimmed advert button comes and goes with the advert's readiness.
TEST_F(MenuFeedback, WatchButtonSaysWhyItIsDimmedUntilTheNextAdvertLoads) {
  // Gives up after 1200 frames, 20 seconds' worth, and asks the condition once more, so a timeout
  // comes back as false.
  auto runUntil = [&](auto done) {
    for (int i = 0; i < 60 * 20 && !done(); ++i) runtime_.Frame();
    return done();
  };
  ASSERT_TRUE(runUntil([] { return AdsHandler::IsRewardedAdReady(); }));
  Button* watch = ui->watchAdsPanel.watchAds.get();
  const GameObject& reason = watch->transform().Find("Reason")->gameObject();
  ui->HandleWatchAdsPopup(true);
  runtime_.Frame();
  EXPECT_TRUE(watch->IsInteractable());
  EXPECT_FALSE(reason.activeInHierarchy());

  watch->onClick.Invoke();  // the advert plays to its end and the popup closes
  ASSERT_TRUE(runUntil([&] { return !Shown(ui->watchAdsPanel.targetPopup); }));
  // The dimmed state can be seen only if the popup closes before the next advert is ready, so the
  // test stops here if that order changes.
  ASSERT_FALSE(AdsHandler::IsRewardedAdReady()) << "the next advert is still loading";
  ui->HandleWatchAdsPopup(true);
  runtime_.Frame();
  EXPECT_FALSE(watch->IsInteractable());
  EXPECT_TRUE(reason.activeInHierarchy());
  // The popup stays open during this wait, so the button has to recover without being reopened.
  ASSERT_TRUE(runUntil([] { return AdsHandler::IsRewardedAdReady(); }));
  runtime_.Frame();
  EXPECT_TRUE(watch->IsInteractable());
  EXPECT_FALSE(reason.activeInHierarchy());
}

}  // namespace
}  // namespace rb

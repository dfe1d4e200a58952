// The character shop and the upgrades against a store in memory: unlocking with coins or two
// rewarded adverts (simulated SDK), choosing a fighter, and the three upgrades with their shared
// price list.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/UiLayout.h"
#include "engine/services/SimulatedAdsSdk.h"
#include "game/core/SharedPref.h"
#include "game/services/AdsHandler.h"
#include "game/shop/CharacterBuyConfig.h"
#include "game/shop/CharacterPreview.h"
#include "game/shop/UpgradeHandler.h"
#include "game/ui/CoinsUpdater.h"
#include "game/ui/ScreenNotice.h"
#include "game/ui/UiHandler.h"
#include "platform/BuildSettings.h"
#include "support/ClassWide.h"
#include "support/KillAtEveryWrite.h"
#include "support/MemoryStore.h"
#include "support/SceneFixture.h"
#include "support/TestAds.h"
#include "support/TestDevice.h"

namespace rb {
namespace {

constexpr const char* kRewarded = test::kRewardedUnit;

// Shared set-up for the shop tests. Shop, adverts and device are reached through global Install
// calls, so the constructor installs the memory store before it builds any component. Adverts stay
// uninstalled until a test calls UseAds, which is why tests without it see no advert ready.
class ShopTest : public ::testing::Test {
 protected:
  ShopTest() {
    Store::Install(&store);
    test::ResetClassWide();
    canvas = &UiFactory::CreateCanvas("Canvas")->transform();
    ui = UiHandler::Instance();
    notice = canvas->gameObject().AddComponent<ScreenNotice>();
    notice->label = UiFactory::CreateText("Notice", canvas, {400, 40}, "");
    ui->notice = notice;
    preview = fixture.Create("Preview")->AddComponent<CharacterPreview>();
  }
  // This body runs before the members are destroyed, so the three globals are cleared while sdk,
  // device and store still exist. Otherwise they would be left pointing at destroyed objects for
  // the next test.
  ~ShopTest() override {
    Ads::Install(nullptr);
    Device::Install(nullptr);
    Store::Install(nullptr);
  }

  // Builds one tile by hand, puts it on the UI's list and enables it. Enabling paints the tile
  // from the store and the adverts installed at that moment, so a test sets coins, flags and
  // adverts first. State written later needs a refresh, such as CheckSkinButtons or a stepped
  // frame.
  CharacterBuyConfig* AddEntry(int index, int price) {
    RectTransform* root = UiFactory::CreateElement("Entry" + std::to_string(index), canvas, {200, 300});
    auto* entry = root->gameObject().AddComponent<CharacterBuyConfig>();
    ItemConfig& c = entry->itemConfig;
    c.index = index;
    c.price = price;
    Image* portrait = UiFactory::CreateImage("chImg", &root->transform(), {100, 100});
    // MaskOn dereferences this component without a null check, so every portrait needs one.
    portrait->gameObject().AddComponent<Mask>();
    c.chImg = &portrait->gameObject();
    c.lockedImg = &UiFactory::CreateImage("lockedImg", &root->transform(), {100, 100})->gameObject();
    c.buyBtn = UiFactory::CreateButton("buyBtn", &root->transform(), {100, 40});
    // Authored hidden, as in the shipped shop: an unlocked fighter's refresh never touches it.
    c.buyBtn->gameObject().SetActive(false);
    c.useBtn = UiFactory::CreateButton("useBtn", &root->transform(), {100, 40});
    c.watchAd = UiFactory::CreateButton("watchAd", &root->transform(), {100, 40});
    c.priceTxt = UiFactory::CreateText("priceTxt", &root->transform(), {100, 40}, "");
    c.adCount = UiFactory::CreateText("adCount", &root->transform(), {100, 40}, "");
    c.inUseMark = &UiFactory::CreateText("InUse", &root->transform(), {100, 40}, "IN USE")->gameObject();
    entry->preview = preview;
    ui->characterBuyConfigs.push_back(entry);
    entry->OnEnable();
    return entry;
  }
  // Which of the entry's pieces are shown.
  struct Shown {
    // The order matters, because tests fill this struct by position: {false, true, true, false,
    // false} means a hidden portrait, the lock, the buy button, and no use or advert button.
    bool chImg, locked, buy, use, watch;
    // Comparing all the fields at once lets one EXPECT_EQ catch a piece that is wrongly shown as
    // well as one that is missing.
    bool operator==(const Shown&) const = default;
  };
  static Shown State(const CharacterBuyConfig* e) {
    const ItemConfig& c = e->itemConfig;
    return {c.chImg->activeSelf(), c.lockedImg->activeSelf(), c.buyBtn->gameObject().activeSelf(),
            c.useBtn->gameObject().activeSelf(), c.watchAd->gameObject().activeSelf()};
  }
  // In these tests the mask graphic marks the fighter in use: it is on for the chosen tile and off
  // for the others.
  static bool MaskOn(const CharacterBuyConfig* e) { return e->itemConfig.chImg->GetComponent<Mask>()->showMaskGraphic; }
  // The key is the family name followed by the index, for example CharacterUnlock2 for fighter 2.
  // A key that was never written reads as 0, which means locked.
  int Unlocked(int index) const { return store.GetInt(SharedPref::Family(SharedPref::CharacterUnlock, index), 0); }
  // An empty store reads as fighter 0, so this alone cannot tell a stored 0 from a missing key.
  int Current() const { return store.GetInt(SharedPref::CurrentCharacterIndex, 0); }
  int Coins() const { return store.GetInt(SharedPref::Coins, 0); }

  // An ads handler on the simulated SDK with a rewarded advert loaded.
  void UseAds() {
    // The ad units are put in place before the SDK and the handler are built, and they last until
    // the fixture is destroyed.
    units.emplace();
    sdk = std::make_unique<SimulatedAdsSdk>(test::QuickAds(), 3);
    // The SDK and device are installed before the AdsHandler component is added, so it finds both
    // from its first moment.
    Ads::Install(sdk.get());
    Device::Install(&device);
    // The simulated SDK moves on only when Update is called. This hook ties it to the frame loop,
    // so loading and playing adverts need stepped frames, not real time.
    fixture.loop.AddHook(FrameLoop::Phase::Services, [this] { sdk->Update(); });
    ads = fixture.Create("AdsHandler")->AddComponent<AdsHandler>();
    // A failed ASSERT in a helper ends only the helper, and the calling test goes on with the
    // failure recorded.
    ASSERT_TRUE(fixture.StepUntil([this] { return sdk->IsRewardedAdReady(kRewarded); }));
  }
  // Shows a rewarded advert for the entry and lets it play out with `outcome`.
  void WatchAdvert(CharacterBuyConfig* e, const char* outcome = "watch") {
    // The outcome is set before the press, so the advert that this press opens is the one that
    // plays out that way.
    sdk->settings.watchOutcome = outcome;
    // An earlier call may have used up the loaded advert, so this steps frames until the next one
    // is ready.
    ASSERT_TRUE(fixture.StepUntil([this] { return sdk->IsRewardedAdReady(kRewarded); }));
    e->itemConfig.watchAd->onClick.Invoke();
    // No frame is stepped between the press and this read, so the press itself must put the advert
    // on screen.
    const auto shown = sdk->CurrentAdvert();
    ASSERT_TRUE(shown);
    // Recorded as soon as the advert opens, so an advert that is closed early still leaves its
    // promise in the list.
    promised.push_back(shown->customData);
    // Four simulated seconds must outlast the advert. The check below fails if it is still on
    // screen.
    fixture.StepSeconds(4.0f);
    ASSERT_FALSE(sdk->CurrentAdvert());
  }

  test::SceneFixture fixture;
  test::MemoryStore store;
  test::TestDevice device;
  std::unique_ptr<SimulatedAdsSdk> sdk;
  std::vector<std::string> promised;  // the reward each advert's screen named
  AdsHandler* ads = nullptr;
  // Optional because the units are created only in the tests that call UseAds.
  std::optional<test::TestAdUnits> units;
  Transform* canvas = nullptr;
  UiHandler* ui = nullptr;
  ScreenNotice* notice = nullptr;
  CharacterPreview* preview = nullptr;
};

TEST_F(ShopTest, FreshInstallHasFighterZeroInUseAndTheOthersLocked) {
  CharacterBuyConfig* first = AddEntry(0, 0);
  CharacterBuyConfig* second = AddEntry(1, 300);
  // The store began empty and Unlocked falls back to 0, so a 1 here shows that the starter's flag
  // was really written during set-up.
  EXPECT_EQ(Unlocked(0), 1);
  EXPECT_EQ(Unlocked(1), 0);
  EXPECT_TRUE(MaskOn(first));
  EXPECT_FALSE(MaskOn(second));
  // The fighter in use is already chosen, so its tile offers no use button.
  EXPECT_FALSE(State(first).use);
  EXPECT_FALSE(State(first).locked);
  EXPECT_TRUE(State(first).chImg);
  // No advert ready and too few coins: only the buy button of the locked fighter.
  EXPECT_EQ(State(second), (Shown{false, true, true, false, false}));
  EXPECT_EQ(second->itemConfig.priceTxt->text, "300");
  EXPECT_EQ(second->itemConfig.adCount->text, "0/2");
}

// What one locked or unlocked tile shows, by its stored state and whether a rewarded advert is
// ready: the advert count only under the advert button, "IN USE" alone on the fighter in use.
TEST_F(ShopTest, EachTileStateShowsOneButtonAndOnlyTheLabelsThatBelongToIt) {
  UseAds();
  // Unlike Shown, this includes the two labels, since the test is about which label goes with
  // which button.
  struct Pieces {
    bool locked, buy, use, watch, adCount, inUse;
    bool operator==(const Pieces&) const = default;
  };
  struct Case {
    const char* what;
    bool unlocked, inUse;
    int coins, adsWatched;
    bool adReady;
    // For a locked fighter, coins decide first: 300 coins against a price of 300 show the price
    // even with an advert ready. With 100 coins the advert button takes over if an advert is
    // ready, and without one the price stays. An unlocked fighter ignores both coins and adverts.
    Pieces expected;
  } cases[] = {
      {"locked, too few coins, no advert", false, false, 100, 0, false, {true, true, false, false, false, false}},
      {"locked, too few coins, advert ready", false, false, 100, 1, true, {true, false, false, true, true, false}},
      {"locked, coins enough, advert ready", false, false, 300, 1, true, {true, true, false, false, false, false}},
      {"locked, coins enough, no advert", false, false, 900, 0, false, {true, true, false, false, false, false}},
      {"unlocked by adverts, not in use", true, false, 0, 2, true, {false, false, true, false, false, false}},
      {"in use after two adverts", true, true, 0, 2, true, {false, false, false, false, false, true}},
      {"in use, coins and advert", true, true, 900, 0, true, {false, false, false, false, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store.values.clear();
    // The tiles of the last round stay in the scene, but off this list the UI no longer treats
    // them as shop entries.
    ui->characterBuyConfigs.clear();
    // Readiness is switched by installing or removing the SDK that already holds a loaded advert.
    // No case presses the advert button, so that advert is never used up.
    Ads::Install(c.adReady ? sdk.get() : nullptr);
    store.SetInt(SharedPref::Coins, c.coins);
    store.SetInt(SharedPref::Family(SharedPref::CharacterUnlockAdCount, 1), c.adsWatched);
    // Written only for unlocked cases, so the locked ones run with the key missing, as on a fresh
    // install.
    if (c.unlocked) store.SetInt(SharedPref::Family(SharedPref::CharacterUnlock, 1), 1);
    store.SetInt(SharedPref::CurrentCharacterIndex, c.inUse ? 1 : 0);
    AddEntry(0, 0);
    const ItemConfig& t = AddEntry(1, 300)->itemConfig;
    const Pieces got{t.lockedImg->activeSelf(),
                     t.buyBtn->gameObject().activeSelf(),
                     t.useBtn->gameObject().activeSelf(),
                     t.watchAd->gameObject().activeSelf(),
                     t.adCount->gameObject().activeSelf(),
                     t.inUseMark->activeSelf()};
    EXPECT_EQ(got, c.expected);
    // The text matters only where the label can be seen. With one advert watched it reads 1/2.
    if (got.adCount) {
      EXPECT_EQ(t.adCount->text, std::to_string(c.adsWatched) + "/2");
    }
  }
}

// A price pressed without the coins says why nothing happened; with a video ready it also names
// the videos that would unlock the fighter, whose advert button the tile then shows.
TEST_F(ShopTest, APricePressedWithoutTheCoinsSaysHowManyAreNeeded) {
  UseAds();
  struct Case {
    bool adReady;
    // The notice counts the videos still to watch, two minus those watched: 0 gives 2 VIDEOS and 1
    // gives 1 VIDEO, in the singular.
    int adsWatched;
    const char* notice;
    bool watchAfter;
  } cases[] = {
      {false, 0, "NOT ENOUGH COINS: 250 NEEDED", false},
      {true, 0, "NOT ENOUGH COINS: 250 NEEDED OR 2 VIDEOS", true},
      {true, 1, "NOT ENOUGH COINS: 250 NEEDED OR 1 VIDEO", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice);
    store.values.clear();
    ui->characterBuyConfigs.clear();
    store.SetInt(SharedPref::Coins, 100);
    store.SetInt(SharedPref::Family(SharedPref::CharacterUnlockAdCount, 2), c.adsWatched);
    Ads::Install(nullptr);  // the price shows while no video is ready
    AddEntry(0, 0);
    CharacterBuyConfig* entry = AddEntry(2, 250);
    ASSERT_TRUE(entry->itemConfig.buyBtn->gameObject().activeSelf());
    // Installed after the tile was painted, so the price is still on screen when the press finds a
    // video ready. The press must then both name the videos and repaint the tile.
    Ads::Install(c.adReady ? sdk.get() : nullptr);
    entry->itemConfig.buyBtn->onClick.Invoke();
    EXPECT_EQ(notice->text(), c.notice);
    EXPECT_TRUE(notice->showing());
    // A refused press must leave the balance and the unlock flag as they were.
    EXPECT_EQ(Coins(), 100);
    EXPECT_EQ(Unlocked(2), 0);
    EXPECT_EQ(entry->itemConfig.watchAd->gameObject().activeSelf(), c.watchAfter);
  }
}

// While the shop is open a video that finishes loading turns a too-dear tile to its advert button
// by itself, and one that is used up turns it back: the price never waits for a press to change.
TEST_F(ShopTest, TilesFollowTheVideoBeingReadyWhileTheShopIsOpen) {
  UseAds();
  store.SetInt(SharedPref::Coins, 100);
  Ads::Install(nullptr);
  AddEntry(0, 0);
  CharacterBuyConfig* entry = AddEntry(1, 300);
  // A frame without adverts settles the tile on its price, so the change after the next step can
  // come only from the video.
  fixture.Step();
  ASSERT_TRUE(entry->itemConfig.buyBtn->gameObject().activeSelf());
  Ads::Install(sdk.get());
  // One frame is enough for the tile to notice the video, with no press and no call to refresh.
  fixture.Step();
  EXPECT_FALSE(entry->itemConfig.buyBtn->gameObject().activeSelf());
  EXPECT_TRUE(entry->itemConfig.watchAd->gameObject().activeSelf());
  EXPECT_TRUE(entry->itemConfig.adCount->gameObject().activeSelf());
  Ads::Install(nullptr);
  fixture.Step();
  EXPECT_TRUE(entry->itemConfig.buyBtn->gameObject().activeSelf());
  EXPECT_FALSE(entry->itemConfig.adCount->gameObject().activeSelf());
}

// Any press on a tile turns its fighter on the preview stand, locked or not, and costs nothing;
// the stand starts from the fighter in use each time the shop opens.
TEST_F(ShopTest, PressingAnyTileTurnsItsFighterOnTheStand) {
  for (int i = 0; i < 3; ++i) {
    GameObject* stand = fixture.Create("Stand" + std::to_string(i));
    // The stands are set apart at x 0, 10 and 20, and their place in the list matches the
    // fighter's index.
    stand->transform().SetPosition({static_cast<float>(i) * 10.0f, 0, 0});
    preview->stands.emplace_back(&stand->transform());
  }
  // Less than either price, so the buy press below can only preview the fighter and not pay for
  // it.
  store.SetInt(SharedPref::Coins, 50);
  CharacterBuyConfig* first = AddEntry(0, 0);
  CharacterBuyConfig* cheap = AddEntry(1, 300);
  CharacterBuyConfig* dear = AddEntry(2, 900);
  preview->caption = UiFactory::CreateText("Caption", canvas, {200, 30}, "");
  // Called by hand because the stands and caption were attached after the component was created.
  // It picks the stand of the fighter in use.
  preview->OnEnable();
  EXPECT_EQ(preview->shown()->gameObject().name, "Stand0") << "the fighter in use first";
  EXPECT_EQ(preview->caption->text, CharacterPreview::kInUseCaption);
  // A press on the tile itself, not on one of its buttons, is enough to change the body on show.
  dear->OnPointerDown(PointerEvent{});
  // No frame is stepped in this test, so LateUpdate is run by hand before the caption is checked.
  preview->LateUpdate();
  EXPECT_EQ(preview->shown()->gameObject().name, "Stand2") << "a locked tile's body";
  EXPECT_EQ(preview->caption->text, CharacterPreview::kPreviewCaption);
  cheap->itemConfig.buyBtn->onClick.Invoke();
  EXPECT_EQ(preview->shown()->gameObject().name, "Stand1") << "a price too dear to pay";
  EXPECT_EQ(Current(), 0);
  EXPECT_EQ(Coins(), 50);
  first->itemConfig.useBtn->onClick.Invoke();  // the fighter in use pressed again
  preview->LateUpdate();
  EXPECT_EQ(preview->caption->text, CharacterPreview::kInUseCaption);
  preview->OnEnable();
  EXPECT_EQ(preview->shown()->gameObject().name, "Stand0");
}

TEST_F(ShopTest, BuyingWithCoins) {
  struct Case {
    int coins;
    bool bought;
    int coinsAfter;
  };
  // The three balances sit around the price of 300: one coin short buys nothing, the exact sum
  // leaves 0, and 1000 leaves 700.
  for (const Case c : {Case{299, false, 299}, Case{300, true, 0}, Case{1000, true, 700}}) {
    SCOPED_TRACE(c.coins);
    store.values.clear();
    ui->characterBuyConfigs.clear();
    store.SetInt(SharedPref::Coins, c.coins);
    // The flag is class-wide and outlives a round. Without this reset, the true left by the
    // 300-coin purchase would let the next round pass without setting it.
    CoinsUpdater::updateCash = false;
    CharacterBuyConfig* first = AddEntry(0, 0);
    CharacterBuyConfig* second = AddEntry(1, 300);
    EXPECT_EQ(State(second).buy, true);
    second->itemConfig.buyBtn->onClick.Invoke();
    EXPECT_EQ(Coins(), c.coinsAfter);
    EXPECT_EQ(Unlocked(1), c.bought ? 1 : 0);
    // Buying also puts the fighter in use, so no separate press on the use button is needed.
    EXPECT_EQ(Current(), c.bought ? 1 : 0);
    EXPECT_EQ(CoinsUpdater::updateCash, c.bought);
    if (c.bought) {
      // The new fighter is in use: its mask is on and its use button hidden; fighter 0 may be chosen again.
      EXPECT_EQ(State(second), (Shown{true, false, false, false, false}));
      EXPECT_TRUE(MaskOn(second));
      EXPECT_FALSE(MaskOn(first));
      EXPECT_TRUE(State(first).use);
    } else {
      EXPECT_EQ(State(second), (Shown{false, true, true, false, false}));
    }
  }
}

TEST_F(ShopTest, ChoosingAnUnlockedFighterMovesTheMaskAndTheHiddenUseButton) {
  CharacterBuyConfig* first = AddEntry(0, 0);
  CharacterBuyConfig* second = AddEntry(1, 300);
  CharacterBuyConfig* third = AddEntry(2, 500);
  // Written straight to the store after the tiles were painted, so CheckSkinButtons has to repaint
  // them before the use button appears.
  store.SetInt(SharedPref::Family(SharedPref::CharacterUnlock, 1), 1);
  ui->CheckSkinButtons();
  EXPECT_TRUE(State(second).use);
  EXPECT_FALSE(State(third).use) << "a locked fighter cannot be chosen";

  second->itemConfig.useBtn->onClick.Invoke();
  EXPECT_EQ(Current(), 1);
  EXPECT_TRUE(MaskOn(second));
  EXPECT_FALSE(MaskOn(first));
  EXPECT_FALSE(State(second).use);
  EXPECT_TRUE(State(first).use);
  // Choosing a fighter that is already unlocked is free.
  EXPECT_EQ(Coins(), 0);

  first->itemConfig.useBtn->onClick.Invoke();
  EXPECT_EQ(Current(), 0);
  EXPECT_TRUE(MaskOn(first));
  EXPECT_TRUE(State(second).use);
}

TEST_F(ShopTest, EnablingAgainKeepsOneListenerPerButton) {
  CharacterBuyConfig* entry = AddEntry(1, 300);
  // AddEntry has already enabled the tile once, so this makes three times in all. A listener added
  // each time would make one press act three times.
  entry->OnEnable();
  entry->OnEnable();
  for (const Ref<Button>& b : {entry->itemConfig.buyBtn, entry->itemConfig.useBtn, entry->itemConfig.watchAd})
    EXPECT_EQ(b->onClick.listenerCount(), 1);
}

TEST_F(ShopTest, TwoRewardedAdvertsUnlockWithoutCoins) {
  UseAds();
  // Less than the price of 300, so the tile offers the advert and the final balance shows that no
  // coins were taken.
  store.SetInt(SharedPref::Coins, 50);
  AddEntry(0, 0);
  CharacterBuyConfig* entry = AddEntry(1, 300);
  // Too few coins and an advert ready: only the advert button.
  EXPECT_EQ(State(entry), (Shown{false, true, false, false, true}));

  WatchAdvert(entry, "close");
  EXPECT_EQ(store.GetInt(SharedPref::Family(SharedPref::CharacterUnlockAdCount, 1), 0), 0)
      << "an advert closed early does not count";

  WatchAdvert(entry);
  EXPECT_EQ(entry->itemConfig.adCount->text, "1/2");
  EXPECT_EQ(Unlocked(1), 0);
  EXPECT_EQ(Current(), 0);

  WatchAdvert(entry);
  // The second counted advert does the whole job: the count reaches 2, the flag is set and the
  // fighter is put in use, as a coin purchase would do.
  EXPECT_EQ(entry->itemConfig.adCount->text, "2/2");
  EXPECT_EQ(Unlocked(1), 1);
  EXPECT_EQ(Current(), 1);
  EXPECT_EQ(Coins(), 50);
  EXPECT_EQ(State(entry), (Shown{true, false, false, false, false}));
  EXPECT_EQ(store.GetInt(SharedPref::Family(SharedPref::CharacterUnlockAdCount, 1), 0), 2);
  EXPECT_EQ(promised, (std::vector<std::string>{"UNLOCK PROGRESS 1/2", "UNLOCK PROGRESS 1/2", "UNLOCK PROGRESS 2/2"}))
      << "the advert closed early promised the step it did not pay";
  // Ad counts and unlock flags of different fighters never share a key.
  EXPECT_EQ(store.GetInt(SharedPref::Family(SharedPref::CharacterUnlockAdCount, 0), 0), 0);
}

// ---------------------------------------------------------------------------------------------
// Upgrades

class UpgradeTest : public ShopTest {
 protected:
  UpgradeTest() {
    // The price for the next level sits at the current level minus one: level 1 pays 100, level 2
    // pays 250 and level 3 pays 400. Level 4 finds no entry.
    ui->general.upgradePrices = {100, 250, 400};
    RectTransform* panel = UiFactory::CreateElement("upgradeP", canvas, {360, 130});
    tut = &UiFactory::CreateElement("upgradetut", &panel->transform(), {10, 10})->gameObject();
    ui->mainUiPanel.upgradetut = tut;
    handler = panel->gameObject().AddComponent<UpgradeHandler>();
    // The items are added in this order because Item finds them by position.
    for (UpgradeItemType type : {UpgradeItemType::health, UpgradeItemType::damage, UpgradeItemType::earning}) {
      Button* b = UiFactory::CreateButton("upgrade", &panel->transform(), {100, 100});
      auto* info = b->gameObject().AddComponent<UpgradeItemInfo>();
      info->upgradeII.itemType = type;
      info->upgradeII.priceTxt = UiFactory::CreateText("price", &b->transform(), {100, 30}, "");
      info->upgradeII.levelTxt = UiFactory::CreateText("level", &b->transform(), {100, 30}, "");
      handler->upgradeIIs.push_back(info);
    }
    // The handler was added while its item list was still empty, so it is enabled again here to
    // fill in the level and price labels.
    handler->OnEnable();
  }
  UpgradeItemInfo* Item(UpgradeItemType type) const {
    // Relies on the enum values running from 1 in the order the constructor added the items, so
    // health is at position 0 and earning at position 2.
    return handler->upgradeIIs[static_cast<std::size_t>(type) - 1].get();
  }
  struct Stats {
    int health, damage, earning;
    float playerHealth, playerPower;
    int earningMultiplier;
    bool operator==(const Stats&) const = default;
  };
  // Levels fall back to 1 and stats to 0, so an untouched store reads {1, 1, 1, 0, 0, 0} and any
  // stat that was written stands out.
  Stats Read() const {
    return {store.GetInt(SharedPref::HealthLevel, 1),      store.GetInt(SharedPref::DamageLevel, 1),
            store.GetInt(SharedPref::EarningLevel, 1),     store.GetFloat(SharedPref::PlayerHealth, 0.0f),
            store.GetFloat(SharedPref::PlayerPower, 0.0f), store.GetInt(SharedPref::EarningMultiplier, 0)};
  }

  UpgradeHandler* handler = nullptr;
  GameObject* tut = nullptr;
};

TEST_F(UpgradeTest, FreshInstallShowsLevelOneAndTheFirstPrice) {
  for (const auto& item : handler->upgradeIIs) {
    EXPECT_EQ(item->upgradeII.levelTxt->text, "LEVEL 1");
    EXPECT_EQ(item->upgradeII.priceTxt->text, "100");
  }
}

TEST_F(UpgradeTest, EachPurchaseRaisesOnlyItsLevelAndStat) {
  struct Case {
    UpgradeItemType type;
    // Holds all six values, so a purchase that also moved another item's level or stat would fail
    // the comparison.
    Stats expected;
  };
  for (const Case c : {Case{UpgradeItemType::health, {2, 1, 1, 20.0f, 0.0f, 0}},
                       Case{UpgradeItemType::damage, {1, 2, 1, 0.0f, 5.0f, 0}},
                       Case{UpgradeItemType::earning, {1, 1, 2, 0.0f, 0.0f, 20}}}) {
    SCOPED_TRACE(static_cast<int>(c.type));
    store.values.clear();
    // Clearing the store does not repaint the labels. Enabling again reads the levels afresh, so
    // the item bought in the last round goes back to level 1.
    handler->OnEnable();
    store.SetInt(SharedPref::Coins, 100);  // exactly the price
    // The purchase of the last round hid the hint, so it is shown again to prove that this one
    // hides it too.
    tut->SetActive(true);
    CoinsUpdater::updateCash = false;
    handler->UpgradeItem(Item(c.type));
    EXPECT_EQ(Read(), c.expected);
    EXPECT_EQ(Coins(), 0);
    EXPECT_TRUE(CoinsUpdater::updateCash);
    EXPECT_EQ(Item(c.type)->upgradeII.levelTxt->text, "LEVEL 2");
    EXPECT_EQ(Item(c.type)->upgradeII.priceTxt->text, "250");
    EXPECT_FALSE(tut->activeSelf());
  }
}

TEST_F(UpgradeTest, TooFewCoinsBuysNothingButEndsTheTutorial) {
  // One coin below the first price of 100.
  store.SetInt(SharedPref::Coins, 99);
  tut->SetActive(true);
  const Stats before = Read();
  handler->UpgradeItem(Item(UpgradeItemType::health));
  EXPECT_EQ(Read(), before);
  EXPECT_EQ(Coins(), 99);
  EXPECT_FALSE(CoinsUpdater::updateCash);
  EXPECT_EQ(Item(UpgradeItemType::health)->upgradeII.levelTxt->text, "LEVEL 1");
  // The press itself ends the tutorial, whether or not anything was bought.
  EXPECT_FALSE(tut->activeSelf());
}

TEST_F(UpgradeTest, RepeatedPurchasesFollowThePriceListAndStopAtItsEnd) {
  store.SetInt(SharedPref::Coins, 1000);
  UpgradeItemInfo* earning = Item(UpgradeItemType::earning);
  // The fourth press comes at level 4, past the end of the three prices, so it must take nothing
  // even though 250 coins are left.
  for (int i = 0; i < 4; ++i) handler->UpgradeItem(earning);
  // 100 + 250 + 400 bought three levels; the fourth press finds no price.
  EXPECT_EQ(Coins(), 250);
  // Three purchases at 20 each.
  EXPECT_EQ(store.GetInt(SharedPref::EarningMultiplier, 0), 60);
  EXPECT_EQ(earning->upgradeII.levelTxt->text, "LEVEL 4");
  EXPECT_EQ(earning->upgradeII.priceTxt->text, UpgradeHandler::kMaxedOut);
  // The others still cost the first price: the list is shared, the levels are not.
  EXPECT_EQ(Item(UpgradeItemType::health)->upgradeII.priceTxt->text, "100");
}

// The authored menus: one shop entry per fighter and the three upgrade buttons bound to their items.
TEST(ShopLayout, MenusAreWiredToTheShopAndTheUpgrades) {
  // This test builds the real menus and does not use ShopTest, so it installs and removes its own
  // store.
  test::SceneFixture fixture;
  test::MemoryStore store;
  Store::Install(&store);
  UiHandler* ui = UiLayout::Build(fixture.scene());
  ASSERT_EQ(ui->characterBuyConfigs.size(), 7u);
  // The index builds each fighter's store keys, so list position and index have to agree across
  // the seven entries.
  for (std::size_t i = 0; i < ui->characterBuyConfigs.size(); ++i)
    EXPECT_EQ(ui->characterBuyConfigs[i]->itemConfig.index, static_cast<int>(i));
  EXPECT_EQ(ui->characterBuyConfigs[0]->itemConfig.price, 0) << "the starter fighter is free";

  ASSERT_FALSE(ui->general.upgradePrices.empty());
  // Taken from the authored list, so the test still holds if the first price changes.
  const int price = ui->general.upgradePrices.front();
  store.SetInt(SharedPref::Coins, price);
  auto* handler = ui->mainUiPanel.upgradeP->gameObject().GetComponent<UpgradeHandler>();
  ASSERT_NE(handler, nullptr);
  handler->OnEnable();
  // Pressing the authored button, not calling the handler, proves that it is bound to the damage
  // item: damage rises to 2 and health stays at 1.
  ui->mainUiPanel.damageUpgradeBtn->onClick.Invoke();
  EXPECT_EQ(store.GetInt(SharedPref::DamageLevel, 1), 2);
  EXPECT_EQ(store.GetInt(SharedPref::HealthLevel, 1), 1);
  EXPECT_EQ(store.GetInt(SharedPref::Coins, 0), 0);
  Store::Install(nullptr);
}

}  // namespace
}  // namespace rb

namespace rb {
namespace {

// A purchase killed at every write and sync it makes: the price and what it bought are kept
// together or not at all.
TEST_F(UpgradeTest, APurchaseKilledAtAnyMomentKeepsPriceAndGoodsTogether) {
  CharacterBuyConfig* fighter = AddEntry(2, 300);
  struct Case {
    const char* name;
    std::function<void()> buy;
    // Lists just the keys the purchase changes, as type and value in text. At level 2 an upgrade
    // costs 250, so 400 coins become 150; the fighter costs 300 and leaves 100.
    std::map<std::string, std::string> after;
  };
  const Case cases[] = {
      {"health upgrade",
       [this] { handler->UpgradeItem(Item(UpgradeItemType::health)); },
       {{"Coins", "int 150"}, {"HealthLevel", "int 3"}, {"PlayerHealth", "float 60.0"}}},
      {"earning upgrade",
       [this] { handler->UpgradeItem(Item(UpgradeItemType::earning)); },
       {{"Coins", "int 150"}, {"EarningLevel", "int 3"}, {"EarningMultiplier", "int 60"}}},
      {"fighter bought with coins",
       [fighter] { fighter->UnlockCharacter(); },
       {{"Coins", "int 100"}, {"CharacterUnlock2", "int 1"}, {"CurrentCharacterIndex", "int 2"}}},
  };
  test::TempDir dir;
  const auto file = dir.path() / "data" / "store.db";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Must say the same as the set-up step below writes, key by key, or a run that kept nothing
    // would not match it.
    const std::map<std::string, std::string> before = {
        {"Coins", "int 400"},         {"HealthLevel", "int 2"},        {"PlayerHealth", "float 40.0"},
        {"EarningLevel", "int 2"},    {"EarningMultiplier", "int 40"}, {"CurrentCharacterIndex", "int 0"},
        {"CharacterUnlock0", "int 1"}};
    // The labels show the level-2 price the purchase charges.
    store.values.clear();
    // These levels are only for the labels in the memory store. The set-up step writes them again
    // into the store it is handed.
    store.SetInt(SharedPref::HealthLevel, 2);
    store.SetInt(SharedPref::EarningLevel, 2);
    handler->OnEnable();
    const auto runs = test::KillAtEveryWrite(
        file,
        [](Store& s) {
          s.SetInt(SharedPref::Coins, 400);
          s.SetInt(SharedPref::HealthLevel, 2);
          // The stat grows from its stored value and is not worked out from the level: 40 becomes
          // 60 here, while a fresh install goes from 0 to 20 on its first purchase.
          s.SetFloat(SharedPref::PlayerHealth, 40.0f);
          s.SetInt(SharedPref::EarningLevel, 2);
          s.SetInt(SharedPref::EarningMultiplier, 40);
          s.SetInt(SharedPref::CurrentCharacterIndex, 0);
          s.SetInt("CharacterUnlock0", 1);
        },
        c.buy);
    // Each killed run must match either the state before or the state after the purchase. Coins
    // gone without the goods, or goods without the price paid, is a failure.
    test::ExpectWholeOrNone(runs, before, c.after);
  }
}

}  // namespace
}  // namespace rb

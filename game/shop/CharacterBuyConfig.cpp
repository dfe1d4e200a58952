#include "game/shop/CharacterBuyConfig.h"

#include <string>

#include "game/core/GameManager.h"
#include "game/core/SharedPref.h"
#include "game/core/StoredValues.h"
#include "game/services/AdsHandler.h"
#include "game/shop/CharacterPreview.h"
#include "game/ui/CoinsUpdater.h"
#include "game/ui/UiHandler.h"
#include "platform/Store.h"

namespace rb {
namespace {

// The shop swaps the fighter of a running level only; it never creates a game manager of its own.
void SwapPlayerFighter() {
  if (GameManager* manager = Scene::Current().FindObjectOfType<GameManager>()) manager->SetCurrentPlayer();
}

}  // namespace

void CharacterBuyConfig::OnEnable() {
  // Entries are enabled again every time the popup opens: rebinding keeps one listener each.
  Ref<CharacterBuyConfig> self = this;
  const auto bind = [self](const Ref<Button>& button, auto action) {
    if (Button* b = button.get()) {
      b->onClick.RemoveAllListeners();
      b->onClick.AddListener([self, action] {
        if (self) self->Preview();
        action();
        UiHandler::Instance()->BtnSound();
      });
    }
  };
  bind(itemConfig.buyBtn, [self] {
    if (self) self->UnlockCharacter();
  });
  bind(itemConfig.useBtn, [self] {
    if (self) self->UseCharacter();
  });
  bind(itemConfig.watchAd, [self] {
    if (self) self->UnlockCharacterWithAd();
  });
  if (Text* t = itemConfig.priceTxt.get()) t->text = std::to_string(itemConfig.price);
  ShowAdCount(Store::Get().GetInt(SharedPref::Family(SharedPref::CharacterUnlockAdCount, itemConfig.index), 0));
  CheckButtonState();
}

void CharacterBuyConfig::CheckButtonState() {
  Store& store = Store::Get();
  const std::string unlockKey = SharedPref::Family(SharedPref::CharacterUnlock, itemConfig.index);
  const bool inUse = store.GetInt(SharedPref::CurrentCharacterIndex, 0) == itemConfig.index;
  Mask* mask = itemConfig.chImg ? itemConfig.chImg->GetComponent<Mask>() : nullptr;
  if (inUse) {
    // The fighter in use always counts as unlocked; this is what unlocks fighter 0 at first run.
    store.SetInt(unlockKey, 1);
    if (mask) mask->showMaskGraphic = true;
    Show(itemConfig.useBtn, false);
  } else if (mask) {
    mask->showMaskGraphic = false;
  }

  shownAdReady_ = AdsHandler::IsRewardedAdReady();
  bool advert = false;
  if (store.GetInt(unlockKey, 0) != 1) {
    Show(itemConfig.lockedImg, true);
    Show(itemConfig.chImg, false);
    if (store.GetInt(SharedPref::Coins, 0) < itemConfig.price) {
      Show(itemConfig.buyBtn, !shownAdReady_);
      advert = shownAdReady_;
    } else {
      Show(itemConfig.buyBtn, true);
    }
    Show(itemConfig.useBtn, false);
  } else {
    Show(itemConfig.lockedImg, false);
    Show(itemConfig.chImg, true);
    Show(itemConfig.useBtn, !inUse);
  }
  Show(itemConfig.watchAd, advert);
  Show(itemConfig.adCount, advert);
  Show(itemConfig.inUseMark, inUse);
}

void CharacterBuyConfig::Update() {
  if (AdsHandler::IsRewardedAdReady() != shownAdReady_) CheckButtonState();
}

void CharacterBuyConfig::Preview() {
  if (CharacterPreview* stand = preview.get()) stand->picked = itemConfig.index;
}

void CharacterBuyConfig::UnlockCharacter() {
  Store& store = Store::Get();
  UiHandler* ui = UiHandler::Instance();
  if (store.GetInt(SharedPref::Coins, 0) >= itemConfig.price) {
    // The price and the unlock are one change of the save.
    Store::Batch batch(store);
    Unlock();
    CoinsUpdater::ChangeCoins(-itemConfig.price);
  } else {
    // Said as the upgrades say it; the videos that would also unlock it are named while one is
    // ready, since the entry then turns to its advert button.
    std::string notice = "NOT ENOUGH COINS: " + std::to_string(itemConfig.price) + " NEEDED";
    const int left =
        kAdsToUnlock - store.GetInt(SharedPref::Family(SharedPref::CharacterUnlockAdCount, itemConfig.index), 0);
    if (AdsHandler::IsRewardedAdReady() && left > 0)
      notice += " OR " + std::to_string(left) + (left == 1 ? " VIDEO" : " VIDEOS");
    ui->ShowNotice(notice);
  }
  ui->CheckSkinButtons();
}

void CharacterBuyConfig::UnlockCharacterWithAd() {
  AdsHandler* ads = AdsHandler::Instance();
  if (!ads) return;
  Ref<CharacterBuyConfig> self = this;
  const int watched = Store::Get().GetInt(SharedPref::Family(SharedPref::CharacterUnlockAdCount, itemConfig.index), 0);
  const std::string reward = "UNLOCK PROGRESS " + std::to_string(watched + 1) + "/" + std::to_string(kAdsToUnlock);
  ads->ShowRewardedAds(
      [self] {
        if (!self) return;
        // The advert's count and the unlock it completes are one change of the save.
        Store::Batch batch(Store::Get());
        const std::string key = SharedPref::Family(SharedPref::CharacterUnlockAdCount, self->itemConfig.index);
        const int count = StoredValues::Add(key, 1);
        self->ShowAdCount(count);
        if (count == kAdsToUnlock) {
          self->Unlock();
          UiHandler::Instance()->CheckSkinButtons();
        }
      },
      reward);
}

void CharacterBuyConfig::UseCharacter() {
  // CheckButtonState compares this one index with each entry's own, so the write also takes the
  // previous fighter out of use.
  Store::Get().SetInt(SharedPref::CurrentCharacterIndex, itemConfig.index);
  SwapPlayerFighter();
  Show(itemConfig.buyBtn, false);
  Show(itemConfig.useBtn, true);
  UiHandler::Instance()->CheckSkinButtons();
}

// Neither charges nor rechecks the other entries: UnlockCharacter takes the coins, and both
// callers call CheckSkinButtons afterwards.
void CharacterBuyConfig::Unlock() {
  Store& store = Store::Get();
  store.SetInt(SharedPref::Family(SharedPref::CharacterUnlock, itemConfig.index), 1);
  store.SetInt(SharedPref::CurrentCharacterIndex, itemConfig.index);
  SwapPlayerFighter();
  Show(itemConfig.buyBtn, false);
  Show(itemConfig.useBtn, true);
}

void CharacterBuyConfig::ShowAdCount(int count) {
  if (Text* t = itemConfig.adCount.get()) t->text = std::to_string(count) + "/" + std::to_string(kAdsToUnlock);
}

}  // namespace rb

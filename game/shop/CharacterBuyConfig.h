// One entry of the character shop: a fighter's portrait, lock overlay, price and advert
// progress, and its buy / watch-advert / use buttons. Every state it shows is read back from
// the persistent store, so the entry holds nothing of its own beyond the authored Refs.
//
// Ownership: the entry and every object it names belong to the scene (the shop popup).
#pragma once

#include "platform/Engine.h"
#include "platform/Ui.h"

namespace rb {

struct ItemConfig {
  int index = 0;
  int price = 0;
  Ref<GameObject> chImg;
  Ref<GameObject> lockedImg;
  Ref<Button> buyBtn;
  Ref<Button> useBtn;
  Ref<Button> watchAd;
  Ref<Text> priceTxt;
  Ref<Text> adCount;          // shown only under the advert button, the one place the count means something
  Ref<GameObject> inUseMark;  // "IN USE", shown alone on the fighter in use
};

class CharacterPreview;

class CharacterBuyConfig : public Component {
 public:
  // Rewarded adverts that unlock a fighter.
  static constexpr int kAdsToUnlock = 2;

  ItemConfig itemConfig;
  // The shop's turning stand: any press on this entry turns its fighter there, locked or not.
  Ref<CharacterPreview> preview;

  void OnEnable() override;
  // An advert that finishes loading (or is used up) while the shop is open changes which button
  // a locked fighter shows: the entry follows at once instead of at the next press.
  void Update() override;
  void OnPointerDown(const PointerEvent&) override { Preview(); }
  void Preview();

  void CheckButtonState();
  void UnlockCharacter();
  void UnlockCharacterWithAd();
  void UseCharacter();

 private:
  void Unlock();
  void ShowAdCount(int count);
  bool shownAdReady_ = false;  // the advert readiness the buttons were last set from
};

}  // namespace rb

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
  Ref<Text> adCount;
};

class CharacterBuyConfig : public Component {
 public:
  // Rewarded adverts that unlock a fighter.
  static constexpr int kAdsToUnlock = 2;

  ItemConfig itemConfig;

  void OnEnable() override;

  void CheckButtonState();
  void UnlockCharacter();
  void UnlockCharacterWithAd();
  void UseCharacter();

 private:
  void Unlock();
  void ShowAdCount(int count);
};

}  // namespace rb

/*
 * Re-tints the button every frame from the price label and the stored coins, so a purchase or a
 * new price needs no notification.
 */
#include "game/shop/UpgradeButtonLook.h"

#include "game/core/SharedPref.h"
#include "platform/Store.h"

namespace rb {

// Keeps the authored colours before LateUpdate overwrites them; they could not be restored
// otherwise.
void UpgradeButtonLook::Start() {
  if (face) faceColor = face->color;
  if (item && item->upgradeII.priceTxt) priceColor = item->upgradeII.priceTxt->color;
}

bool UpgradeButtonLook::affordable() const {
  const UpgradeItemInfo* info = item.get();
  if (!info || !info->upgradeII.priceTxt) return false;
  // A label that is not a number, such as MAX, counts as unaffordable.
  const std::optional<int> price = UpgradeHandler::ParsePrice(info->upgradeII.priceTxt->text);
  Store* store = Store::TryGet();
  return price && store && store->GetInt(SharedPref::Coins, 0) >= *price;
}

void UpgradeButtonLook::LateUpdate() {
  const bool can = affordable();
  if (Image* f = face.get()) f->color = can ? faceColor : kDimFace;
  if (item)
    if (Text* price = item->upgradeII.priceTxt.get()) price->color = can ? priceColor : kDimPrice;
}

}  // namespace rb

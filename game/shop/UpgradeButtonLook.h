// An upgrade button that looks as usable as it is: while the stored coins are below the price on
// its label (or the upgrade is no longer sold), its face and price turn grey. The button still
// takes presses, which answer with a notice (UpgradeHandler).
//
// Ownership: on the upgrade button's object, beside its UpgradeItemInfo.
#pragma once

#include "game/shop/UpgradeHandler.h"
#include "platform/Engine.h"
#include "platform/Ui.h"

namespace rb {

class UpgradeButtonLook : public Component {
 public:
  static inline const Color kDimFace{0.42f, 0.42f, 0.46f, 1.0f};
  static inline const Color kDimPrice{0.75f, 0.75f, 0.78f, 1.0f};

  Ref<UpgradeItemInfo> item;
  Ref<Image> face;
  Color faceColor = Color::White();   // the face when affordable
  Color priceColor = Color::White();  // the price when affordable

  void Start() override;
  void LateUpdate() override;
  bool affordable() const;
};

}  // namespace rb

// The three permanent upgrades of the main menu (health, damage, earning). Each has a stored
// level starting at 1; a purchase costs the price of the current level from the shared price
// list (UiBaseClass::General::upgradePrices), raises the level by one and adds a fixed step to
// the stored stat the fighters and the coin rewards read.
//
// Ownership: UpgradeHandler sits on the upgrade panel; each UpgradeItemInfo sits on its button.
// Both only hold Refs to scene objects.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Ui.h"

namespace rb {

enum class UpgradeItemType { none = 0, health = 1, damage = 2, earning = 3 };

struct UpgradeII {
  UpgradeItemType itemType = UpgradeItemType::none;
  Ref<Text> priceTxt;
  Ref<Text> levelTxt;
};

class UpgradeItemInfo : public Component {
 public:
  UpgradeII upgradeII;
};

class UpgradeHandler : public Component {
 public:
  static constexpr float kHealthStep = 20.0f;
  static constexpr float kPowerStep = 5.0f;
  static constexpr int kEarningStep = 20;
  // Shown instead of a price once a level has gone past the end of the price list; such an
  // upgrade is no longer sold.
  static constexpr const char* kMaxedOut = "MAX";

  std::vector<Ref<UpgradeItemInfo>> upgradeIIs;

  void OnEnable() override;

  void GetInformation(UpgradeItemInfo* iI);
  void UpgradeItem(UpgradeItemInfo* iI);

  // The price a label shows: the whole label must be a number ("MAX" or an empty label has none).
  static std::optional<int> ParsePrice(const std::string& text);
};

}  // namespace rb

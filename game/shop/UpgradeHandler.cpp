/*
 * Sells the upgrades, with the price label as the link between display and charge: GetInformation
 * writes a price or MAX into it, and UpgradeItem parses that text back. A purchase takes the
 * coins, raises the stored level, rewrites the labels, adds the stat step and then refreshes a
 * running level. Every press ends in a notice and hides the tutorial.
 */
#include "game/shop/UpgradeHandler.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "game/core/GameManager.h"
#include "game/core/SharedPref.h"
#include "game/ui/CoinsUpdater.h"
#include "game/ui/UiHandler.h"
#include "platform/Animator.h"
#include "platform/Store.h"

namespace rb {
namespace {

// An empty key means the type has no stored level; callers must test for it before touching the
// store.
std::string_view LevelKey(UpgradeItemType type) {
  switch (type) {
    case UpgradeItemType::health: return SharedPref::HealthLevel;
    case UpgradeItemType::damage: return SharedPref::DamageLevel;
    case UpgradeItemType::earning: return SharedPref::EarningLevel;
    case UpgradeItemType::none: break;
  }
  return {};
}

const char* UpgradeName(UpgradeItemType type) {
  switch (type) {
    case UpgradeItemType::health: return "HEALTH";
    case UpgradeItemType::damage: return "DAMAGE";
    case UpgradeItemType::earning: return "EARNING";
    case UpgradeItemType::none: break;
  }
  return "UPGRADE";
}

}  // namespace

std::optional<int> UpgradeHandler::ParsePrice(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // "120" gives 120. "MAX" and a number too large for int fail through ec, while "120 G" fails
  // because parsing stops before the end.
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

void UpgradeHandler::OnEnable() {
  for (auto& item : upgradeIIs) GetInformation(item.get());
}

void UpgradeHandler::GetInformation(UpgradeItemInfo* iI) {
  if (!iI) return;
  const std::string_view key = LevelKey(iI->upgradeII.itemType);
  if (key.empty()) return;
  // The default of 1 must match the one in UpgradeItem, or the first purchase would raise a
  // different level from the one shown.
  const int level = Store::Get().GetInt(key, 1);
  if (Text* t = iI->upgradeII.levelTxt.get()) t->text = "LEVEL " + std::to_string(level);
  // Levels count from 1 and the list from 0: with five prices, level 1 shows prices[0], level 5
  // shows prices[4] and level 6 shows MAX.
  const std::vector<int>& prices = UiHandler::Instance()->general.upgradePrices;
  if (Text* t = iI->upgradeII.priceTxt.get())
    t->text = level >= 1 && static_cast<std::size_t>(level) <= prices.size()
                  ? std::to_string(prices[static_cast<std::size_t>(level - 1)])
                  : kMaxedOut;
}

void UpgradeHandler::UpgradeItem(UpgradeItemInfo* iI) {
  UiHandler* ui = UiHandler::Instance();
  ui->BtnSound();
  Store& store = Store::Get();
  // The price charged is the one the player was shown.
  const std::optional<int> price = iI && iI->upgradeII.priceTxt ? ParsePrice(iI->upgradeII.priceTxt->text) : std::nullopt;
  // A price exists only when iI and its label do, so iI needs no further null test in this branch.
  if (price && store.GetInt(SharedPref::Coins, 0) >= *price) {
    CoinsUpdater::ChangeCoins(-*price);
    const UpgradeItemType type = iI->upgradeII.itemType;
    const std::string_view key = LevelKey(type);
    if (!key.empty()) {
      // The level is written before GetInformation, which reads it back to show the next price.
      // The amount charged was parsed earlier, so rewriting the label cannot change it.
      store.SetInt(key, store.GetInt(key, 1) + 1);
      GetInformation(iI);
    }
    // Steps add to the stored stat and do not scale with the level: a stored health of 100 becomes
    // 120, then 140.
    switch (type) {
      case UpgradeItemType::health:
        store.SetFloat(SharedPref::PlayerHealth, store.GetFloat(SharedPref::PlayerHealth, 0.0f) + kHealthStep);
        break;
      case UpgradeItemType::damage:
        store.SetFloat(SharedPref::PlayerPower, store.GetFloat(SharedPref::PlayerPower, 0.0f) + kPowerStep);
        break;
      case UpgradeItemType::earning:
        store.SetInt(SharedPref::EarningMultiplier, store.GetInt(SharedPref::EarningMultiplier, 0) + kEarningStep);
        break;
      case UpgradeItemType::none: break;
    }
    // Only a level that is really running has a fighter to refresh.
    if (GameManager* manager = Scene::Current().FindObjectOfType<GameManager>()) manager->CheckOAndPHealths();
    if (!key.empty())
      ui->ShowNotice(std::string(UpgradeName(type)) + " UP: LEVEL " + std::to_string(store.GetInt(key, 1)));
  } else if (price) {
    ui->ShowNotice("NOT ENOUGH COINS: " + std::to_string(*price) + " NEEDED");
  } else {
    // Reached when the label holds no number, which is how MAX refuses a sale; a null item also
    // lands here, under the name UPGRADE.
    const UpgradeItemType type = iI ? iI->upgradeII.itemType : UpgradeItemType::none;
    ui->ShowNotice(std::string(UpgradeName(type)) + " IS AT ITS TOP LEVEL");
  }
  // Any press ends the upgrade tutorial.
  Show(ui->mainUiPanel.upgradetut, false);
  if (Animator* anim = ui->mainUiPanel.upgradeP.get()) anim->Play("New State");
}

}  // namespace rb

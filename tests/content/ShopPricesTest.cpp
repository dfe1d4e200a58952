// The shop's prices: the shipped file loads without complaint and is what the menus sell; a file
// that cannot be used costs one error line and gives the built-in prices.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "content/AssetPaths.h"
#include "content/ShopPrices.h"
#include "content/UiLayout.h"
#include "game/shop/CharacterBuyConfig.h"
#include "game/ui/UiHandler.h"
#include "support/MemoryStore.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

// Two checks share this test: the shipped file is loaded directly for seven fighters, then a file
// written here is reached through RAGBRAWL_ASSETS and read back from the built menus.
TEST(ShopPrices, TheShippedPricesLoadAndTheMenusSellWhatTheFileSays) {
  test::LogCapture log;
  const ShopPrices shipped = ShopPrices::Load(AssetPaths::Find() / "shop.json", 7);
  EXPECT_TRUE(log.errors.empty()) << log.errors.front();
  EXPECT_EQ(shipped.upgrades.front(), 30) << "one win's pay";

  // Prices of our own in an assets folder of our own: the menus sell those.
  test::TempDir dir;
  // Each fighter's price equals its index, so a list that is shifted or reordered on its way to
  // the menus fails in the loop below.
  std::ofstream(dir.path() / "shop.json") << R"({"upgradePrices": [11, 22], "fighterPrices": [0, 1, 2, 3, 4, 5, 6]})";
  const std::string before = AssetPaths::Find().string();
  const char* set = std::getenv("RAGBRAWL_ASSETS");
  // Copied into a string because the pointer from getenv may no longer be valid once setenv
  // changes the variable.
  const std::string was = set ? set : "";
  ::setenv("RAGBRAWL_ASSETS", dir.path().c_str(), 1);
  test::SceneFixture fixture;
  test::MemoryStore store;
  Store::Install(&store);
  // The build has to happen while the variable points at the temporary folder; the prices are
  // checked after the variable is put back.
  UiHandler* ui = UiLayout::Build(fixture.scene());
  if (set)
    ::setenv("RAGBRAWL_ASSETS", was.c_str(), 1);
  else
    ::unsetenv("RAGBRAWL_ASSETS");
  // Later tests in this process look up the same folder, so the restore itself is checked.
  EXPECT_EQ(AssetPaths::Find().string(), before);
  EXPECT_EQ(ui->general.upgradePrices, (std::vector<int>{11, 22}));
  ASSERT_EQ(ui->characterBuyConfigs.size(), 7u);
  for (std::size_t i = 0; i < 7; ++i)
    EXPECT_EQ(ui->characterBuyConfigs[i]->itemConfig.price, static_cast<int>(i)) << "fighter " << i;
  Store::Install(nullptr);
}

// Every entry breaks a single rule for a shop of three fighters. The first is JSON cut off before
// its closing bracket, the others parse but hold values the shop refuses.
TEST(ShopPrices, AFileThatCannotBeUsedGivesTheBuiltInPricesWithOneErrorLine) {
  struct Case {
    const char* text;
    const char* says;  // part of the error line
  } cases[] = {
      {R"({"upgradePrices": [30, 100], "fighterPrices": [0, 150)", "shop.json"},
      {R"({"fighterPrices": [0, 150, 300]})", "upgradePrices: is missing"},
      {R"({"upgradePrices": [], "fighterPrices": [0, 150, 300]})", "empty"},
      {R"({"upgradePrices": [100, 50], "fighterPrices": [0, 150, 300]})", "rise"},
      {R"({"upgradePrices": [30, 1.5], "fighterPrices": [0, 150, 300]})", "whole number"},
      {R"({"upgradePrices": [30, 100], "fighterPrices": [0, 150]})", "one price per fighter (3)"},
      {R"({"upgradePrices": [30, 100], "fighterPrices": [10, 150, 300]})", "starter"},
      {R"({"upgradePrices": [30, 100], "fighterPrices": [0, 0, 300]})", "starter"},
  };
  test::TempDir dir;
  const std::filesystem::path file = dir.path() / "shop.json";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The temporary stream empties the file, writes and closes at the end of the statement, so the
    // load below sees the complete text of this case alone.
    std::ofstream(file) << c.text;
    test::LogCapture log;
    const ShopPrices prices = ShopPrices::Load(file, 3);
    // Fatal on a mismatch, because the next line reads errors[0].
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_NE(log.errors[0].find(c.says), std::string::npos) << log.errors[0];
    EXPECT_EQ(prices.upgrades, ShopPrices::Defaults(3).upgrades);
    // The file's own numbers are dropped, not repaired: a list starting with 10 still comes back
    // as 0, 150, 300.
    EXPECT_EQ(prices.fighters, (std::vector<int>{0, 150, 300}));
  }
  // A good file is taken as it is.
  std::ofstream(file) << R"({"upgradePrices": [5, 5, 9], "fighterPrices": [0, 7, 8]})";
  test::LogCapture log;
  const ShopPrices prices = ShopPrices::Load(file, 3);
  EXPECT_TRUE(log.errors.empty());
  // The repeated 5 shows that equal neighbours pass; a drop such as 100 to 50 is what gets
  // refused.
  EXPECT_EQ(prices.upgrades, (std::vector<int>{5, 5, 9}));
  EXPECT_EQ(prices.fighters, (std::vector<int>{0, 7, 8}));
}

}  // namespace
}  // namespace rb

// The shipped start scene, run by the headless runtime as the game runs it.
#include <gtest/gtest.h>

#include <string>

#include "content/AssetPaths.h"
#include "content/StartScene.h"
#include "engine/runtime/Runtime.h"
#include "game/core/SharedPref.h"
#include "game/services/AdsHandler.h"
#include "game/shop/CharacterBuyConfig.h"
#include "game/ui/UiHandler.h"
#include "platform/Store.h"
#include "support/ClassWide.h"
#include "support/SceneFixture.h"
#include "support/ShippedRuntime.h"

namespace rb {
namespace {

// The shop's "AD" button pressed again while the advert after the one just watched still loads.
TEST(StartScene, ARewardedRequestWithNoAdvertReadyShowsTheAdvertNoticeAndGrantsNothing) {
  test::TempDir dir;
  Runtime runtime(test::ShippedRuntimeOptions(dir));
  StartScene::Build(runtime.scene(), StartOptions{});
  auto runUntil = [&](auto done) {
    for (int i = 0; i < 60 * 20; ++i) {
      if (done()) return true;
      runtime.Frame();
    }
    return false;
  };
  UiHandler* ui = UiHandler::Instance();
  ASSERT_TRUE(runUntil([] { return AdsHandler::IsRewardedAdReady(); }));
  runtime.Frame();

  CharacterBuyConfig* locked = nullptr;
  for (const Ref<CharacterBuyConfig>& entry : ui->characterBuyConfigs)
    if (entry && entry->itemConfig.index > 0) {
      locked = entry.get();
      break;
    }
  ASSERT_NE(locked, nullptr);
  const std::string adCount = SharedPref::Family(SharedPref::CharacterUnlockAdCount, locked->itemConfig.index);
  GameObject* notice = ui->general.adNotAvailablePanel.get();
  ASSERT_NE(notice, nullptr);
  ASSERT_TRUE(locked->itemConfig.watchAd);

  locked->itemConfig.watchAd->onClick.Invoke();  // the first advert plays to its end
  ASSERT_TRUE(runUntil([&] { return Store::Get().GetInt(adCount, 0) == 1; }));
  EXPECT_FALSE(notice->activeInHierarchy());
  ASSERT_FALSE(AdsHandler::IsRewardedAdReady());  // the next one is still loading

  locked->itemConfig.watchAd->onClick.Invoke();
  runtime.Frame();
  EXPECT_TRUE(notice->activeInHierarchy());
  ASSERT_TRUE(runUntil([] { return AdsHandler::IsRewardedAdReady(); }));
  EXPECT_EQ(Store::Get().GetInt(adCount, 0), 1);  // nothing granted for the advert never shown

  ui->general.adNotAvailableClsBtn->onClick.Invoke();
  runtime.Frame();
  EXPECT_FALSE(notice->activeInHierarchy());
}

}  // namespace
}  // namespace rb

// A dimmed advert button says why: with no rewarded advert ready, the reason shows under the
// watch-adverts popup's button and under the win screen's claim button; an interactable button
// shows none.
#include <gtest/gtest.h>

#include "game/services/AdsHandler.h"
#include "tests/game/ui/UiFixture.h"

namespace rb {
namespace {

using test::UiFixture;

class DisabledReasonTest : public UiFixture {};

TEST_F(DisabledReasonTest, AdvertButtonsSayNoVideoIsReadyWhileDimmed) {
  Build();
  Step();
  ASSERT_FALSE(AdsHandler::IsRewardedAdReady());
  for (Button* button : {handler->watchAdsPanel.watchAds.get(), handler->winPopup.claimBtn.get()}) {
    Transform* reason = button->transform().Find("Reason");
    ASSERT_NE(reason, nullptr) << button->gameObject().name;
    EXPECT_FALSE(reason->gameObject().activeInHierarchy()) << "hidden with its screen";
  }
  // Opened as the game opens them: both buttons follow the advert's readiness every frame.
  handler->HandleWatchAdsPopup(true);
  handler->winPopup.targetPanel->SetActive(true);
  Step();
  for (Button* button : {handler->watchAdsPanel.watchAds.get(), handler->winPopup.claimBtn.get()}) {
    SCOPED_TRACE(button->gameObject().name);
    EXPECT_FALSE(button->IsInteractable());
    const GameObject& reason = button->transform().Find("Reason")->gameObject();
    EXPECT_TRUE(reason.activeInHierarchy());
    EXPECT_NE(reason.GetComponent<Text>()->text.find("NO VIDEO READY"), std::string::npos);
  }
}

}  // namespace
}  // namespace rb

/*
 * Counts the press in the store and in analytics, plays the click, then opens the store page, with
 * a notice as the fallback.
 */
#include "game/ui/AppstoreHandler.h"

#include <string>

#include "game/audio/AudioController.h"
#include "game/core/SharedPref.h"
#include "game/core/StoredValues.h"
#include "game/ui/UiHandler.h"
#include "platform/Analytics.h"
#include "platform/BuildSettings.h"
#include "platform/Review.h"
#include "platform/Store.h"

namespace rb {

void AppstoreHandler::OpenAppInStore() {
  const std::string key = SharedPref::Family(SharedPref::RateTraching, "RateUsClick");
  // Counted before the page is opened, so a press that opens nothing still adds one; the new total
  // goes to analytics.
  const int count = StoredValues::Add(key, 1);
  Analytics::Report("RateCheck", {{"Rate_Us_Clicked_Count", count}});
  Log::Info("Rate_Us_Clicked_Count " + std::to_string(count));

  if (AudioController* audio = AudioController::Instance())
    audio->PlaySfxSound(SoundsNames::Sound::ButtonClick, Ref<GameObject>(&gameObject()));
  const std::string& url = BuildSettings::Current().storePageUrl;
  // A null opener takes the same path below as a failed open.
  UrlOpener* opener = UrlOpener::TryGet();
  // As the privacy button does: a press that opened nothing says why, with the address.
  if (!opener || !opener->OpenURL(url))
    UiHandler::Instance()->ShowNotice(std::string(UiHandler::kNoStoreBrowser) + "\n" + url);
}

}  // namespace rb

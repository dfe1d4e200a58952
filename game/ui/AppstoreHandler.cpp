/*
 * Records a press on a rate button in the store, analytics and log, plays the click sound, then
 * opens the store page.
 */
#include "game/ui/AppstoreHandler.h"

#include <string>

#include "game/audio/AudioController.h"
#include "game/core/SharedPref.h"
#include "platform/Analytics.h"
#include "platform/BuildSettings.h"
#include "platform/Review.h"
#include "platform/Store.h"

namespace rb {

void AppstoreHandler::OpenAppInStore() {
  Store& store = Store::Get();
  // The count is saved before the page is opened, so a press counts even when there is no
  // UrlOpener.
  const std::string key = SharedPref::Family(SharedPref::RateTraching, "RateUsClick");
  const int count = store.GetInt(key, 0) + 1;
  store.SetInt(key, count);
  Analytics::Report("RateCheck", {{"Rate_Us_Clicked_Count", count}});
  Log::Info("Rate_Us_Clicked_Count " + std::to_string(count));

  if (AudioController* audio = AudioController::Instance())
    audio->PlaySfxSound(SoundsNames::Sound::ButtonClick, Ref<GameObject>(&gameObject()));
  if (UrlOpener* opener = UrlOpener::TryGet()) opener->OpenURL(BuildSettings::Current().storePageUrl);
}

}  // namespace rb

#include "content/StartScene.h"

#include "content/AssetPaths.h"
#include "content/GameSetup.h"
#include "content/SoundLibrary.h"
#include "game/audio/AudioController.h"
#include "game/core/TimeScaleHandler.h"
#include "game/services/AdsHandler.h"
#include "game/services/CustomNotificationsAndroid.h"
#include "game/services/GameTimeManager.h"
#include "game/services/PlistDataBinary.h"
#include "game/services/PlistDrixControler.h"
#include "game/ui/UiHandler.h"
#include "platform/Engine.h"

namespace rb {

void StartScene::Build(Scene& scene, const StartOptions& options) {
  // The sounds are synthesized once per run and shared by every player of them.
  static const SoundLibrary::Catalogues sounds = SoundLibrary::Build();

  // The controllers are created in the order their creation takes effect.
  GameObject* audio = scene.CreateObject("AudioController");
  auto* controller = audio->AddComponent<AudioController>();
  controller->sFX = sounds.effects;
  controller->bG = sounds.music;

  auto* ads = scene.CreateObject("AdsHandler")->AddComponent<AdsHandler>();

  GameObject* config = scene.CreateObject("PlistDrixControler");
  config->AddComponent<PlistDataBinary>();
  config->AddComponent<PlistDrixControler>();

  scene.CreateObject("GameTimeManager")->AddComponent<GameTimeManager>();
  scene.CreateObject("CustomNotificationsAndroid")->AddComponent<CustomNotificationsAndroid>();
  scene.CreateObject("TimeScaleHandler")->AddComponent<TimeScaleHandler>();

  // The game itself: cameras, arenas, fighters, the UI and the game manager.
  GameSetup::Build(scene, options, AssetPaths::Find());
  // A rewarded advert asked for while none is ready shows the UI's advert notice.
  if (const UiHandler* ui = scene.FindObjectOfType<UiHandler>()) ads->AdsNotFound = ui->general.adNotAvailablePanel;
}

}  // namespace rb

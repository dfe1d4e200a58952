#include "game/ragdoll/GunHandler.h"

#include "game/audio/AudioController.h"

namespace rb {

void GunHandler::Start() { StartCoroutine(ShootBullet()); }

Sequence GunHandler::ShootBullet() {
  co_await WaitForSeconds{properties.waitForShoot * 0.5f};
  const int r = Random::Range(0, 2);
  static constexpr SoundsNames::Sound kShots[] = {SoundsNames::Sound::GunShot1, SoundsNames::Sound::GunShot2,
                                                  SoundsNames::Sound::GunShot3};
  if (AudioController* audio = AudioController::Instance()) audio->PlaySfxSound(kShots[r]);
  if (properties.bullet) {
    if (GameObject* copy = Instantiate(properties.bullet.get(), &transform())) copy->SetActive(true);
  }
  // Each shot schedules the next, so the rhythm follows waitForShoot even if it is changed.
  StartCoroutine(ShootBullet());
}

}  // namespace rb

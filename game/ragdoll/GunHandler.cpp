/*
 * Fires on a self-renewing timer and recycles what it fires. NextBullet hands out an inactive
 * bullet, switching it on starts its flight, and BulletMover returns it through KeepBullet when
 * the flight ends. A copy therefore has to know its gun and stand at the muzzle before it is
 * switched on.
 */
#include "game/ragdoll/GunHandler.h"

#include <algorithm>

#include "game/audio/AudioController.h"
#include "game/ragdoll/BulletMover.h"

namespace rb {

void GunHandler::Start() { StartCoroutine(ShootBullet()); }

void GunHandler::MakeBulletsAhead() {
  if (!properties.bullet) return;
  const BulletMover* mover = properties.bullet->GetComponent<BulletMover>();
  const float flight = mover ? mover->time : 0.0f;
  // A flight of 1 s with waitForShoot 0.25 gives 1 + 4 = 5; the floor of 0.05 guards against
  // dividing by zero.
  const int inFlight = 1 + static_cast<int>(flight / std::max(0.05f, properties.waitForShoot));
  // Counts on from what is already kept, so a repeated call only tops up.
  for (int i = static_cast<int>(keptBullets.size()); i < std::min(inFlight, kBulletsMadeAhead); ++i)
    if (GameObject* copy = NextBulletCopy()) KeepBullet(*copy);
}

Sequence GunHandler::ShootBullet() {
  co_await WaitForSeconds{properties.waitForShoot * 0.5f};
  const int r = Random::Range(0, 2);
  static constexpr SoundsNames::Sound kShots[] = {SoundsNames::Sound::GunShot1, SoundsNames::Sound::GunShot2,
                                                  SoundsNames::Sound::GunShot3};
  if (AudioController* audio = AudioController::Instance()) audio->PlaySfxSound(kShots[r]);
  if (properties.bullet) {
    if (GameObject* copy = NextBullet()) copy->SetActive(true);
  }
  // Each shot schedules the next, so the rhythm follows waitForShoot even if it is changed.
  StartCoroutine(ShootBullet());
}

GameObject* GunHandler::NextBullet() {
  while (!keptBullets.empty()) {
    GameObject* kept = keptBullets.back().get();
    keptBullets.pop_back();
    // Dropped from the list for good when it is gone, already active or no longer under this gun.
    if (!kept || kept->activeSelf() || kept->transform().parent() != &transform()) continue;
    // Where a new copy would start: the bullet's original, at the muzzle.
    const Transform& muzzle = properties.bullet->transform();
    kept->transform().SetPositionAndRotation(muzzle.position(), muzzle.rotation());
    kept->transform().SetLocalScale(muzzle.localScale());
    return kept;
  }
  return NextBulletCopy();
}

GameObject* GunHandler::NextBulletCopy() {
  GameObject* copy = Instantiate(properties.bullet.get(), &transform());
  if (copy) copy->SetActive(false);
  if (auto* mover = copy ? copy->GetComponent<BulletMover>() : nullptr) mover->gun = this;
  return copy;
}

void GunHandler::KeepBullet(GameObject& bullet) {
  // Switched off here, since only a change back to active runs BulletMover::OnEnable for the next
  // flight.
  bullet.SetActive(false);
  keptBullets.emplace_back(&bullet);
}

}  // namespace rb

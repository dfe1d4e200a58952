#include "game/ragdoll/BulletMover.h"

#include "platform/Tween.h"

namespace rb {

void BulletMover::OnEnable() {
  if (!traget) {
    // Without an aim point the bullet still must not outlive its flight time.
    Log::Error("Bullet '" + gameObject().name + "' has no aim point.");
    Scene::Current().Destroy(&gameObject(), time);
    return;
  }
  const Vector3 aim = traget->position();
  // A bullet keeps its speed, so the flight is linear rather than the tweens' usual ease-out.
  // The tween targets the bullet, so it completes only while the bullet is there: the plain
  // pointer is enough, and small enough for the callable to hold without a heap block.
  GameObject* bullet = &gameObject();
  Tween::Move(transform(), aim, time).SetEase(Ease::Linear).SetTarget(gameObject()).OnComplete([bullet] {
    auto* mover = bullet->GetComponent<BulletMover>();
    if (GunHandler* gun = mover ? mover->gun.get() : nullptr)
      gun->KeepBullet(*bullet);
    else
      Scene::Current().Destroy(bullet);
  });
}

}  // namespace rb

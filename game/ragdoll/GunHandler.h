// A gun held by a fighter. It stays inactive on the fighter until a pick-up gives it; from its
// first activation it fires copies of its bullet for as long as it stays active. There is no
// ammunition and no aiming here: the bullet flies to its own aim point. A bullet that has flown
// is kept for a later shot rather than removed, so firing adds no objects once a few are out.
#pragma once

#include <vector>

#include "game/ragdoll/GunProperties.h"
#include "platform/Engine.h"
#include "platform/Sequence.h"

namespace rb {

class GunHandler : public Component {
 public:
  GunProperties properties;

  void Start() override;

  // A bullet of this gun whose flight is over: kept, switched off, for a later shot.
  void KeepBullet(GameObject& bullet);
  // Makes, switched off and kept, as many bullets as the gun has in flight at once (its flight
  // time over its wait between shots), so that picking the gun up in a fight makes none.
  void MakeBulletsAhead();

 private:
  Sequence ShootBullet();
  // A kept bullet put back at the muzzle, or a new copy; switched off either way.
  GameObject* NextBullet();
  GameObject* NextBulletCopy();

  // At most this many are made ahead; a faster gun still makes more as it fires.
  static constexpr int kBulletsMadeAhead = 8;

  std::vector<Ref<GameObject>> keptBullets;
};

}  // namespace rb

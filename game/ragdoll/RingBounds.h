// The inside of the ring: a rectangle on the floor that no fighter's root leaves. The fighters'
// roots are moved kinematically, so the ropes' colliders alone cannot hold them; every walking
// step ends with KeepInside instead. Each arena root carries one; the one on the arena that is
// switched on is the ring of the fight, and with no arena on nothing is bounded.
//
// The rectangle is given in the arena's own frame (its root's position and turn), as half
// extents about `center`, with `margin` kept clear of the ropes for the body around the root.
#pragma once

#include "platform/Engine.h"

namespace rb {

class RingBounds : public Component {
 public:
  Vector3 center;       // local to this object
  Vector2 halfExtents;  // along the local x and z axes
  float margin = 0.6f;

  // The ring of the arena that is on, or null.
  static RingBounds* Current();
  // Moves `root` back inside the current ring, along the floor only; true when it had to.
  static bool KeepInside(Transform& root);
  // Whether a world point stands inside this ring (with the margin).
  bool Contains(Vector3 world) const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  static inline Ref<RingBounds> current;
};

}  // namespace rb

// A breakable crate of the ninja arenas: a solid box whose pieces stand kinematic inside it.
// Touched by any part of a ninja fighter (either side, striking or not), it gives up its own
// collider and lets the pieces fall; 3 s later they shrink away. The pieces stay in the scene.
// The arenas outlive the levels, so a crate stands whole again each time its arena is shown.
#pragma once

#include <vector>

#include "platform/Physics.h"
#include "platform/Sequence.h"

namespace rb {

class CrateDestroy : public Component {
 public:
  static constexpr float kShrinkAfter = 3.0f;
  static constexpr float kShrinkSeconds = 0.75f;

  std::vector<Ref<Rigidbody>> rigidbodies;
  bool getBodies = false;  // authoring switch, see CollectBodies

  bool broken() const { return broken_; }

  void OnEnable() override;
  void OnCollisionEnter(const Collision& collision) override;
  void OnTriggerEnter(Collider& other) override;

  // The authoring tool behind getBodies: when it is set, clears it and takes the rigid body of
  // each direct child that has one.
  void CollectBodies();

 private:
  void Touched(Collider* other);
  Sequence ShrinkPieces();
  bool broken_ = false;
  struct Rest {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
  };
  std::vector<Rest> rest_;  // each piece's local pose before it broke
};

}  // namespace rb

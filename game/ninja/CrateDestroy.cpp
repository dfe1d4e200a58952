#include "game/ninja/CrateDestroy.h"

#include <string>

#include "game/ninja/HitObjectNinja.h"
#include "platform/Tween.h"

namespace rb {

void CrateDestroy::OnCollisionEnter(const Collision& collision) { Touched(collision.collider.get()); }

void CrateDestroy::OnTriggerEnter(Collider& other) { Touched(&other); }

void CrateDestroy::Touched(Collider* other) {
  // Its own collider is off once broken, but a piece's contact may still reach it.
  if (broken_ || !HitObjectNinja::Of(other)) return;
  broken_ = true;
  if (auto* own = GetComponent<Collider>()) own->SetEnabled(false);
  for (const Ref<Rigidbody>& piece : rigidbodies)
    if (Rigidbody* body = piece.get()) {
      body->isKinematic = false;
      body->WakeUp();
    }
  StartCoroutine(ShrinkPieces());
}

Sequence CrateDestroy::ShrinkPieces() {
  co_await WaitForSeconds{kShrinkAfter};
  for (const Ref<Rigidbody>& piece : rigidbodies) {
    Rigidbody* body = piece.get();
    if (!body) continue;
    const Vector3 s = body->transform().localScale();
    Log::Error("(" + std::to_string(s.x) + ", " + std::to_string(s.y) + ", " + std::to_string(s.z) + ")");
    Tween::Scale(body->transform(), Vector3::Zero(), kShrinkSeconds).SetTarget(body->gameObject());
  }
}

void CrateDestroy::CollectBodies() {
  if (!getBodies) return;
  getBodies = false;
  rigidbodies.clear();
  for (Transform* child : transform().children())
    if (auto* body = child->gameObject().GetComponent<Rigidbody>()) rigidbodies.emplace_back(body);
}

}  // namespace rb

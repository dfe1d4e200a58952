#include "game/ninja/CrateDestroy.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "game/ninja/HitObjectNinja.h"
#include "platform/Tween.h"

namespace rb {

void CrateDestroy::OnEnable() {
  // Room for every piece's rest before a blade breaks the crate in the middle of a fight.
  rest_.reserve(rigidbodies.size());
  if (!broken_) return;
  broken_ = false;
  if (auto* own = GetComponent<Collider>()) own->SetEnabled(true);
  for (std::size_t i = 0; i < rigidbodies.size() && i < rest_.size(); ++i) {
    Rigidbody* body = rigidbodies[i].get();
    if (!body) continue;
    Tween::KillAll(body->gameObject());
    body->isKinematic = true;
    Transform& t = body->transform();
    t.SetLocalPosition(rest_[i].position);
    t.SetLocalRotation(rest_[i].rotation);
    t.SetLocalScale(rest_[i].scale);
  }
}

void CrateDestroy::OnCollisionEnter(const Collision& collision) { Touched(collision.collider.get()); }

void CrateDestroy::OnTriggerEnter(Collider& other) { Touched(&other); }

void CrateDestroy::Touched(Collider* other) {
  // Its own collider is off once broken, but a piece's contact may still reach it.
  if (broken_ || !HitObjectNinja::Of(other)) return;
  broken_ = true;
  // Where the pieces stand whole, for the next time the arena is shown.
  rest_.clear();
  for (const Ref<Rigidbody>& piece : rigidbodies) {
    const Transform* t = piece ? &piece->transform() : nullptr;
    rest_.push_back(t ? Rest{t->localPosition(), t->localRotation(), t->localScale()} : Rest{});
  }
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
    char line[192];  // the text std::to_string gives each number (even FLT_MAX), without building strings
    const int n = std::snprintf(line, sizeof line, "(%f, %f, %f)", s.x, s.y, s.z);
    Log::Error(std::string_view(line, n > 0 ? static_cast<std::size_t>(std::min<int>(n, sizeof line - 1)) : 0));
    Tween::Scale(body->transform(), Vector3::Zero(), kShrinkSeconds).SetTarget(body->gameObject());
  }
}

void CrateDestroy::CollectBodies() {
  if (!getBodies) return;
  getBodies = false;
  rigidbodies.clear();
  for (Transform* child : transform().children())
    if (auto* body = child->gameObject().GetComponent<Rigidbody>()) rigidbodies.emplace_back(body);
  rest_.reserve(rigidbodies.size());  // taken when it breaks, in the middle of a fight step
}

}  // namespace rb

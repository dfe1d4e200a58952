#include "game/ragdoll/OverheadSpacing.h"

#include <algorithm>
#include <cmath>

#include "platform/Camera.h"

namespace rb {

void OverheadSpacing::OnEnable() {
  std::erase_if(live, [this](const Ref<OverheadSpacing>& o) { return !o || o.get() == this; });
  live.emplace_back(this);
}

void OverheadSpacing::OnDisable() {
  std::erase_if(live, [this](const Ref<OverheadSpacing>& o) { return !o || o.get() == this; });
}

void OverheadSpacing::LateUpdate() {
  Transform* own = anchor.get();
  if (!own) return;
  const Camera* cam = Camera::main();
  const Vector3 right = cam ? cam->transform().right() : Vector3::Right();
  const Vector3 up = cam ? cam->transform().up() : Vector3::Up();
  // From the anchors, not from where the other display already stepped this frame, so the
  // pair's result does not depend on which of the two runs first.
  const Vector3 base = own->position();
  Vector3 shift;
  for (const Ref<OverheadSpacing>& ref : live) {
    const OverheadSpacing* other = ref.get();
    if (!other || other == this || !other->isActiveAndEnabled()) continue;
    const Transform* theirs = other->anchor.get();
    if (!theirs) continue;
    const Vector3 d = base - theirs->position();
    if (std::fabs(Vector3::Dot(d, up)) > rowHeight) continue;
    const float across = Vector3::Dot(d, right);
    const float lack = minApart - std::fabs(across);
    if (lack <= 0.0f) continue;
    const float side = std::fabs(across) > 1e-4f ? (across > 0.0f ? 1.0f : -1.0f) : (preferLeft ? -1.0f : 1.0f);
    shift += right * (side * lack * 0.5f);
  }
  transform().SetPosition(base + shift);
}

}  // namespace rb

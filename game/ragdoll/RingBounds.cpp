/*
 * Keeps one current ring, set by whichever component was enabled last, and tests or clamps
 * positions in that ring's local frame.
 */
#include "game/ragdoll/RingBounds.h"

#include <algorithm>

namespace rb {

RingBounds* RingBounds::Current() { return current.get(); }

void RingBounds::OnEnable() { current = this; }

void RingBounds::OnDisable() {
  // A ring disabled after another was enabled must not clear the newer one.
  if (current.get() == this) current.Reset();
}

bool RingBounds::Contains(Vector3 world) const {
  const Vector3 local = transform().InverseTransformPoint(world) - center;
  // A half extent of 3 with a margin of 0.6 leaves 2.4 each way; a margin larger than the extent
  // leaves zero, not a negative range.
  const float hx = std::max(0.0f, halfExtents.x - margin), hz = std::max(0.0f, halfExtents.y - margin);
  // The small slack absorbs rounding for a root clamped exactly onto the edge.
  return local.x >= -hx - 1e-4f && local.x <= hx + 1e-4f && local.z >= -hz - 1e-4f && local.z <= hz + 1e-4f;
}

bool RingBounds::KeepInside(Transform& root) {
  RingBounds* ring = Current();
  if (!ring) return false;
  const Transform& t = ring->transform();
  const Vector3 at = root.position();
  Vector3 local = t.InverseTransformPoint(at) - ring->center;
  const float hx = std::max(0.0f, ring->halfExtents.x - ring->margin);
  const float hz = std::max(0.0f, ring->halfExtents.y - ring->margin);
  const Vector3 held{std::clamp(local.x, -hx, hx), local.y, std::clamp(local.z, -hz, hz)};
  if (held.x == local.x && held.z == local.z) return false;
  Vector3 to = t.TransformPoint(held + ring->center);
  to.y = at.y;  // the floor's height is the walk's business, not the ring's
  root.SetPosition(to);
  return true;
}

}  // namespace rb

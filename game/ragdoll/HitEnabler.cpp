/*
 * Switches every child off before one drawn by index comes back on; without children the draw is
 * skipped, having no valid index.
 */
#include "game/ragdoll/HitEnabler.h"

namespace rb {

void HitEnabler::OnEnable() {
  Transform& t = transform();
  const int count = t.childCount();
  for (int i = 0; i < count; ++i) t.GetChild(i)->gameObject().SetActive(false);
  if (count > 0) t.GetChild(Random::Range(0, count - 1))->gameObject().SetActive(true);
}

void HitEnabler::DisableMe() { gameObject().SetActive(false); }

}  // namespace rb

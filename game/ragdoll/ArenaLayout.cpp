/*
 * On enable hides, then shows, then places the shared objects, so one in both lists ends up shown.
 */
#include "game/ragdoll/ArenaLayout.h"

namespace rb {

void ArenaLayout::OnEnable() {
  for (auto& g : hidden)
    if (g) g->SetActive(false);
  for (auto& g : shown)
    if (g) g->SetActive(true);
  for (auto& p : placements)
    if (p.target) p.target->SetPositionAndRotation(p.position, p.rotation);
}

}  // namespace rb

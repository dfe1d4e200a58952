/*
 * OnValidate can fill the list of variants from the children; OnEnable hides them all and then
 * shows one.
 */
#include "game/posefight/CapEnabler.h"

namespace rb {

void CapEnabler::OnValidate() {
  if (!getCaps) return;
  getCaps = false;
  caps.clear();
  for (Transform* child : transform().children()) caps.emplace_back(&child->gameObject());
}

void CapEnabler::OnEnable() {
  if (caps.empty()) return;
  for (auto& cap : caps)
    if (cap) cap->SetActive(false);
  // The upper bound is included, hence the minus one: three caps draw from 0 to 2.
  const auto& chosen = caps[static_cast<std::size_t>(Random::Range(0, static_cast<int>(caps.size()) - 1))];
  if (chosen) chosen->SetActive(true);
  // A child of an inactive parent stays hidden, so the parent is switched on too.
  if (caps.front())
    if (Transform* parent = caps.front()->transform().parent()) parent->gameObject().SetActive(true);
}

}  // namespace rb

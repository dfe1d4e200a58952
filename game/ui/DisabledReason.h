// Says why a button is dimmed: `reason` (a label beside the button) shows while the button is
// not interactable because no rewarded advert is ready, so a greyed advert button is not a
// mystery. It follows the button every frame, whoever switched it.
//
// Ownership: on the button's object or near it; both are scene objects reached by Ref.
#pragma once

#include "platform/Engine.h"
#include "platform/Ui.h"

namespace rb {

class DisabledReason : public Component {
 public:
  Ref<Selectable> target;
  Ref<GameObject> reason;

  void OnEnable() override { Refresh(); }
  void LateUpdate() override { Refresh(); }
  void Refresh();
};

}  // namespace rb

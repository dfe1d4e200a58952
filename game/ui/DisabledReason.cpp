/*
 * Recomputes the label's visibility from the button and advert state; no target hides it.
 */
#include "game/ui/DisabledReason.h"

#include "game/services/AdsHandler.h"

namespace rb {

void DisabledReason::Refresh() {
  const Selectable* button = target.get();
  Show(reason, button && !button->IsInteractable() && !AdsHandler::IsRewardedAdReady());
}

}  // namespace rb

/*
 * Runs scale and move tweens together; the move's completion pays, plays the sound and destroys
 * the coin.
 */
#include "game/ui/WinCoinHandler.h"

#include "game/audio/AudioController.h"
#include "game/ui/CoinsUpdater.h"
#include "platform/Tween.h"

namespace rb {

void WinCoinHandler::OnEnable() {
  Tween::Scale(transform(), targetScale, kFlightSeconds).SetTarget(gameObject());
  // Where the counter is at the moment the coin sets off.
  const Vector3 to = traget ? traget->position() : transform().position();
  // Checked on completion, so a coin already destroyed pays nothing.
  Ref<WinCoinHandler> self(this);
  // With no target the coin stays in place but still pays after 0.7 s.
  Tween::Move(transform(), to, kFlightSeconds).SetTarget(gameObject()).OnComplete([self] {
    if (self) self->Land();
  });
}

void WinCoinHandler::Land() {
  CoinsUpdater::ChangeCoins(kValue);
  if (AudioController* audio = AudioController::Instance()) audio->PlaySfxSound(SoundsNames::Sound::CoinCollection);
  gameObject().scene().Destroy(&gameObject());
}

}  // namespace rb

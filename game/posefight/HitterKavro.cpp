/*
 * Settles a pose-fight bout on a trigger contact: the first one that counts clears the shared
 * startKavroFight flag, so later contacts return at the first test.
 */
#include "game/posefight/HitterKavro.h"

#include "game/audio/AudioController.h"
#include "game/core/GameManager.h"
#include "game/posefight/AngleFight.h"

namespace rb {

bool HitterKavro::Decide(Collider& other) {
  if (!GameManager::startKavroFight || !hitter) return false;
  const HitterKavro* struck = other.GetComponent<HitterKavro>();
  // One volume must strike and the other be strikable: two striking volumes meeting, or two parts
  // of one fighter, leave the bout open.
  if (!struck || struck->isPlayer == isPlayer || struck->hitter == hitter) return false;
  GameManager::startKavroFight = false;
  AngleFight::win = !isPlayer;
  AngleFight::gameOver = true;
  // The blow lands: sparks where it struck and the thud of it.
  if (ParticleBurst* burst = hitEffect.get()) {
    burst->transform().SetPosition(other.transform().position());
    burst->Play();
  }
  if (AudioController* audio = AudioController::Instance())
    audio->PlaySfxSound(
        static_cast<SoundsNames::Sound>(static_cast<int>(SoundsNames::Sound::Hit1) + Random::Range(0, 9)));
  return true;
}

}  // namespace rb

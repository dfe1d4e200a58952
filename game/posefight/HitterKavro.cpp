#include "game/posefight/HitterKavro.h"

#include "game/core/GameManager.h"
#include "game/posefight/AngleFight.h"

namespace rb {

bool HitterKavro::Decide(Collider& other) {
  if (!GameManager::startKavroFight || !hitter) return false;
  const HitterKavro* struck = other.GetComponent<HitterKavro>();
  if (!struck || struck->isPlayer == isPlayer || struck->hitter == hitter) return false;
  GameManager::startKavroFight = false;
  AngleFight::win = !isPlayer;
  AngleFight::gameOver = true;
  return true;
}

}  // namespace rb

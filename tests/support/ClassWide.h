// Every class-wide value of the game, back to what a run starts with: the one list of the game's
// global state, for fixtures that must not see what an earlier test left behind.
#pragma once

#include "game/core/GameManager.h"
#include "game/core/TimeScaleHandler.h"
#include "game/posefight/AngleFight.h"
#include "game/posefight/Draging.h"
#include "game/posefight/ScreenGoFollow.h"
#include "game/ragdoll/CharacterExtension.h"
#include "game/services/GameTimeManager.h"
#include "game/services/PlistDrixControler.h"
#include "game/ui/CoinMultiplier.h"
#include "game/ui/CoinsUpdater.h"
#include "game/ui/UiBaseClass.h"
#include "game/ui/UiHandler.h"
#include "platform/Application.h"
#include "platform/Input.h"

namespace rb::test {

inline void ResetClassWide() {
  GameManager::ResetClassWide();
  TimeScaleHandler::ResetClassWide();
  CharacterExtension::ResetClassWide();
  GameTimeManager::ResetClassWide();
  PlistDrixControler::ResetClassWide();
  CoinMultiplier::ResetClassWide();
  CoinsUpdater::ResetClassWide();
  UiBaseClass::ResetClassWide();
  UiHandler::ResetClassWide();
  AngleFight::ResetClassWide();
  ScreenGoFollow::ResetClassWide();
  Draging::ResetClassWide();
  Application::ResetClassWide();
  InputBindings::ResetClassWide();
}

}  // namespace rb::test

// The fist fight's smallest world: physics, a floor, the time-scale handler, a game manager
// with its start-up switched off, a UI controller, a fight joystick and a store in memory. The
// tests build fighters into it from the real templates or by hand.
#pragma once

#include <gtest/gtest.h>

#include "content/AssetPaths.h"
#include "content/RagdollFighter.h"
#include "game/core/GameManager.h"
#include "game/core/TimeScaleHandler.h"
#include "game/ragdoll/CharacterExtension.h"
#include "game/ragdoll/EnemyAI.h"
#include "game/ragdoll/PlayerController.h"
#include "game/ui/UiBaseClass.h"
#include "game/ui/UiHandler.h"
#include "platform/Physics.h"
#include "platform/Ui.h"
#include "support/ClassWide.h"
#include "support/MemoryStore.h"
#include "support/SceneFixture.h"

namespace rb::test {

class FightWorld : public SceneFixture {
 public:
  FightWorld() {
    Store::Install(&store);
    ResetClassWide();
    TimeScaleHandler::SetTimeScale(1.0f, 1.0f);
    UsePhysics();
    Create("TimeScaleHandler")->AddComponent<TimeScaleHandler>();
    gm = Create("GameManager")->AddComponent<GameManager>();
    gm->testing = true;
    gm->general.deadCharacterMat = RagdollFighter::DeadMaterial();
    ui = Create("Canvas")->AddComponent<UiHandler>();
    stick = Create("Joystick")->AddComponent<Joystick>();
    stick->keyboardFallback = false;
    gm->general.fixedJoystick = stick;
    GameObject* floor = Create("Floor");
    floor->transform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->size = {40, 1, 40};
  }
  // Class-wide values go back as they were, for the tests that come after.
  ~FightWorld() {
    ResetClassWide();
    TimeScaleHandler::SetTimeScale(1.0f, 1.0f);
    Time::timeScale = 1.0f;
    Time::fixedDeltaTime = TimeScaleHandler::kPhysicsStepAtNormalSpeed;
    Store::Install(nullptr);
  }

  // The player at z = -distance/2 facing +z and the opponent at +distance/2 facing it, from
  // the roster's designs, recorded in the game manager as the level's fighters.
  void SpawnPair(float distance, int playerDesign = 0, int enemyDesign = 0) {
    const FighterRoster roster = FighterRoster::Load(AssetPaths::Find() / "fighters.json");
    const GunCatalogue guns = GunCatalogue::Defaults();
    RagdollFighter::PrepareScene(scene());
    const auto& designs = roster.fighters;
    GameObject* p = RagdollFighter::PlayerTemplate(designs.at(static_cast<std::size_t>(playerDesign)), guns)
                        .Instantiate({0, 0, -distance * 0.5f}, Quaternion::Identity());
    GameObject* e = RagdollFighter::EnemyTemplate(designs.at(static_cast<std::size_t>(enemyDesign)), guns)
                        .Instantiate({0, 0, distance * 0.5f}, Quaternion::Euler(0, 180, 0));
    player = p->GetComponent<PlayerController>();
    enemy = e->GetComponent<EnemyAI>();
    gm->currentLevelData.currentPlayers.playerDataRagdoll.playerController = player;
    gm->currentLevelData.currentPlayers.enemyDataRagdoll.enemyAI = enemy;
  }

  MemoryStore store;
  GameManager* gm = nullptr;
  UiHandler* ui = nullptr;
  Joystick* stick = nullptr;
  PlayerController* player = nullptr;
  EnemyAI* enemy = nullptr;
};

}  // namespace rb::test

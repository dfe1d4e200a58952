// The ninja fight's smallest world: physics, the time-scale handler, a game manager with its
// start-up switched off, a UI controller with bare win and lose screens, a fight joystick, a
// store in memory and recording analytics, the real ninja templates of two designs (and their
// fist-fight player templates) and three real ninja arenas holding one, two and three spawn
// points. Tests build levels with
// SetNinjaEnvironment and drive the fight through the stick or by calling the hit parts.
#pragma once

#include <gtest/gtest.h>

#include "content/GunTemplates.h"
#include "content/NinjaArenaBuilder.h"
#include "content/NinjaFighter.h"
#include "content/RagdollFighter.h"
#include "game/core/GameManager.h"
#include "game/core/SharedPref.h"
#include "game/core/TimeScaleHandler.h"
#include "game/ninja/HitObjectNinja.h"
#include "game/ninja/NinjaAI.h"
#include "game/ninja/NinjaHandController.h"
#include "game/ui/UiBaseClass.h"
#include "game/ui/UiHandler.h"
#include "platform/Analytics.h"
#include "platform/Camera.h"
#include "platform/Physics.h"
#include "platform/Ui.h"
#include "support/MemoryStore.h"
#include "support/RecordingAnalytics.h"
#include "support/SceneFixture.h"

namespace rb::test {

class NinjaWorld : public ::testing::Test, public SceneFixture {
 protected:
  static constexpr int kDesigns = 2;

  NinjaWorld() {
    Store::Install(&store);
    Analytics::Install(&analytics);
    ResetStatics();
    UsePhysics();
    Create("TimeScaleHandler")->AddComponent<TimeScaleHandler>();
    gm = Create("GameManager")->AddComponent<GameManager>();
    gm->testing = true;
    gm->gameType = GameType::ninja;
    gm->general.deadCharacterMat = RagdollFighter::DeadMaterial();
    GameObject* cam = Create("NinjaCam");
    Create("NinjaTargetGroup", &cam->transform())->AddComponent<CameraTargetGroup>();
    gm->general.ninjaCam = cam;
    gm->general.ragDollCam = Create("RagdollCam");

    ui = Create("Canvas")->AddComponent<UiHandler>();
    ui->winPopup.targetPanel = Create("WinScreen");
    ui->losePopup.targetPanel = Create("LoseScreen");
    ui->winPopup.targetPanel->SetActive(false);
    ui->losePopup.targetPanel->SetActive(false);
    stick = Create("Joystick")->AddComponent<Joystick>();
    stick->keyboardFallback = false;
    gm->general.fixedJoystick = stick;

    // Two designs that tell apart by their opponent's name.
    FighterRoster roster;
    for (int i = 0; i < kDesigns; ++i) {
      FighterDesign d;
      d.name = "Design" + std::to_string(i);
      roster.fighters.push_back(d);
    }
    gm->characterData.resize(kDesigns);
    NinjaFighter::AddToRoster(gm->characterData, roster, values);
    // The fist-fight fighters too, so that one built by mistake in a ninja level shows.
    for (int i = 0; i < kDesigns; ++i)
      gm->characterData[static_cast<std::size_t>(i)].playerDataRagdoll.playerController =
          RagdollFighter::PlayerTemplate(roster.fighters[static_cast<std::size_t>(i)], GunCatalogue{});

    // Plain arenas of the fixture's own: a floor, no crates, no strengths, the usual framing.
    std::vector<NinjaArenaDefinition> arenas(3);
    for (int i = 0; i < 3; ++i) {
      arenas[i].name = "Arena" + std::to_string(i);
      arenas[i].floor.name = "Floor";
      arenas[i].floor.size = {18, 0.4f, 6};
      arenas[i].floor.position = {0, -0.2f, 0};
      arenas[i].opponents.clear();
      for (int k = 0; k <= i; ++k) arenas[i].opponents.push_back({2.0f + 2.5f * static_cast<float>(k), 0, 0});
    }
    gm->NinjaEnvironments = NinjaArenaBuilder::Build(scene(), arenas);
  }
  ~NinjaWorld() override {
    ResetStatics();
    Time::timeScale = 1.0f;
    Time::fixedDeltaTime = TimeScaleHandler::kPhysicsStepAtNormalSpeed;
    Analytics::Install(nullptr);
    Store::Install(nullptr);
  }
  static void ResetStatics() {
    GameManager::startGame = false;
    GameManager::ninjaEnemyCount = 0;
    NinjaExtension::opponenetPower = NinjaExtension::playerPower = 0.0f;
    UiBaseClass::coins = 0;
    TimeScaleHandler::SetTimeScale(1.0f, 99.0f);
  }

  // Builds the ninja level of arena `env` (the reset, then the arena set-up) and runs it for
  // two frames (Awake and Start run, the last level's objects are gone).
  void BuildLevel(int env) {
    store.SetInt(SharedPref::ENVLevel, env);
    gm->RagdollNinjaLevel();
    Step(2);
  }
  NinjaAI* Opponent(std::size_t i) const {
    return i < gm->enemyExtensions.size() ? dynamic_cast<NinjaAI*>(gm->enemyExtensions[i].get()) : nullptr;
  }
  NinjaHandController* Player() const { return gm->currentNinjaPlayer.get(); }

  // The striking part of a fighter (the player's sword, an opponent's sword hand).
  static HitObjectNinja* Blade(NinjaExtension& fighter) {
    for (HitObjectNinja* h : fighter.gameObject().GetComponentsInChildren<HitObjectNinja>())
      if (h->myInfo.hitter) return h;
    return nullptr;
  }
  // A struck part of a fighter by name.
  static HitObjectNinja* Part(NinjaExtension& fighter, std::string_view name) {
    Transform* t = fighter.transform().FindDeep(name);
    return t ? t->gameObject().GetComponent<HitObjectNinja>() : nullptr;
  }
  // A blade touching a part, as the physics world reports it to the blade.
  static void Collide(HitObjectNinja& blade, HitObjectNinja& part) {
    Collision c;
    c.collider = part.gameObject().GetComponent<Collider>();
    c.gameObject = &part.gameObject();
    blade.OnCollisionEnter(c);
  }
  static void Pass(HitObjectNinja& blade, HitObjectNinja& part) {
    blade.OnTriggerEnter(*part.gameObject().GetComponent<Collider>());
  }
  static int HingesLeft(NinjaExtension& fighter) {
    return static_cast<int>(fighter.gameObject().GetComponentsInChildren<HingeJoint>().size());
  }
  bool WinShown() const { return ui->winPopup.targetPanel->activeSelf(); }
  bool LoseShown() const { return ui->losePopup.targetPanel->activeSelf(); }

  NinjaValues values;
  MemoryStore store;
  RecordingAnalytics analytics;
  GameManager* gm = nullptr;
  UiHandler* ui = nullptr;
  Joystick* stick = nullptr;
};

}  // namespace rb::test

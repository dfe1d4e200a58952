// A pose fight in a small world: the real UI (UiLayout), a main camera with its rig, physics,
// the solver's pass, the drag controller with its proxy, a store in memory and recording
// analytics, and the pose fighters and level built from the built-in pose-fight values on a
// two-fighter roster. The game manager's start-up is switched off; a test builds a level
// (or a lone fighter) itself and steps the frames.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "content/PoseFightAssets.h"
#include "content/PoseFightLevel.h"
#include "content/PoseFighter.h"
#include "content/RagdollFighter.h"
#include "content/UiLayout.h"
#include "engine/anim/IkPass.h"
#include "engine/camera/CameraRig.h"
#include "engine/ui/UiSystem.h"
#include "game/core/GameManager.h"
#include "game/core/SharedPref.h"
#include "game/posefight/AngleFight.h"
#include "game/posefight/CharController.h"
#include "game/posefight/Draging.h"
#include "game/posefight/ScreenGoFollow.h"
#include "game/ui/CoinsUpdater.h"
#include "game/ui/UiHandler.h"
#include "platform/Analytics.h"
#include "platform/Camera.h"
#include "support/ClassWide.h"
#include "support/MemoryStore.h"
#include "support/RecordingAnalytics.h"
#include "support/SceneFixture.h"

namespace rb::test {

class PoseFightFixture : public ::testing::Test, public SceneFixture {
 protected:
  PoseFightFixture() {
    Store::Install(&store);
    Analytics::Install(&analytics);
    ResetStatics();
    ui.Attach(loop);
    ui.input().SetScreenSize(1280, 720);
    CameraRig::Attach(loop);
    IkPass::Attach(loop);
    UsePhysics();
    scene().MakeCurrent();
    RagdollFighter::PrepareScene(scene());

    GameObject* cam = Create("Main Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>();
    cam->AddComponent<CameraBrain>()->defaultBlend = 0.0f;

    gm = Create("GameManager")->AddComponent<GameManager>();
    gm->testing = true;
    gm->gameType = GameType::angle;
    gm->general.poseTut = Create("poseTut");
    gm->general.poseTut->SetActive(false);
    gm->general.deadCharacterMat = RagdollFighter::DeadMaterial();
    handler = UiLayout::Build(scene());
    // The UI's start-up (switched off here) would have taken the transition screen away.
    handler->transScreen.targetPanel->SetActive(false);
    GameObject* drag = Create("Draging");
    drag->AddComponent<Draging>()->controlGlob = Create("ControlGlob", &drag->transform());

    // The shipped level with three weapons of the fixture's own, each fighter offered them in order.
    assets = PoseFightAssets::Defaults();
    assets.weapons = {WeaponDef{"Bat", 0.95f}, WeaponDef{"Sword", 1.1f}, WeaponDef{"Spear", 1.55f}};
    assets.fighters = {FighterWeapons{0, 1, 2, {}}};
    roster.fighters = {FighterDesign{}, FighterDesign{}};
    roster.fighters[1].name = "Second";
    gm->angleFight = PoseFightLevel::Build(assets, PoseFighter::BuildRoster(roster, assets));
  }
  ~PoseFightFixture() override {
    ResetStatics();
    Analytics::Install(nullptr);
    Store::Install(nullptr);
  }
  static void ResetStatics() { test::ResetClassWide(); }

  // A lone fighter of the first design, standing at the origin facing +z.
  CharController* BuildFighter(bool player) {
    const Template t = player ? PoseFighter::PlayerTemplate(roster.fighters[0], assets, 0)
                              : PoseFighter::OpponentTemplate(roster.fighters[0], assets, 0);
    return t.Instantiate()->GetComponent<CharController>();
  }
  AngleFight* Level() const {
    return gm->currentAngleFight ? gm->currentAngleFight->GetComponent<AngleFight>() : nullptr;
  }
  // Builds the pose-fight level for the stored progress, with the UI's mode menu.
  AngleFight* StartLevel() {
    gm->SetLevel(false);
    return Level();
  }

  UiSystem ui;
  MemoryStore store;
  RecordingAnalytics analytics;
  GameManager* gm = nullptr;
  UiHandler* handler = nullptr;
  PoseFightAssets assets;
  FighterRoster roster;
};

}  // namespace rb::test

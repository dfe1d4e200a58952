#include "content/GameSetup.h"

#include "content/ArenaBuilder.h"
#include "content/GunTemplates.h"
#include "content/NinjaArenaBuilder.h"
#include "content/NinjaFighter.h"
#include "content/NinjaSetup.h"
#include "content/PoseFightAssets.h"
#include "content/PoseFightLevel.h"
#include "content/PoseFighter.h"
#include "content/RagdollFighter.h"
#include "content/ShopStand.h"
#include "content/StartScene.h"
#include "content/UiLayout.h"
#include "game/core/GameManager.h"
#include "game/posefight/Draging.h"
#include "game/posefight/SwapHandler.h"
#include "game/ragdoll/KnockOutMoment.h"
#include "game/ui/GameTypeChoice.h"
#include "game/ui/UiHandler.h"
#include "platform/Camera.h"
#include "platform/Engine.h"

namespace rb {

namespace {

// The game's own mode rule, as shipped.
constexpr GameType kAuthoredGameType = GameType::all;

// The main camera driven by the rig, the ragdoll fight's camera framing both fighters, and the
// ninja fight's side-on camera framing the puppet and every opponent (its own target group).
void BuildCameras(Scene& scene, GameManager& gm) {
  GameObject* main = scene.CreateObject("Main Camera");
  main->tag = "MainCamera";
  main->AddComponent<Camera>();
  main->AddComponent<CameraBrain>();

  auto* group = scene.CreateObject("TargetGroup")->AddComponent<CameraTargetGroup>();
  gm.general.targetGroup = group;

  GameObject* ragdollCam = scene.CreateObject("RagDollCam");
  auto* fightView = ragdollCam->AddComponent<VirtualCamera>();
  fightView->follow = &group->transform();
  fightView->lookAt = &group->transform();
  // From the side of the fight line, the player on the left of the picture.
  fightView->followOffset = ArenaBuilder::FightLine() * Vector3{0.0f, 3.5f, -9.0f};
  fightView->positionDamping = 0.4f;
  gm.general.ragDollCam = ragdollCam;
  scene.CreateObject("KnockOutMoment")->AddComponent<KnockOutMoment>()->fightView = fightView;

  GameObject* ninjaCam = scene.CreateObject("NinjaCam");
  auto* ninjaGroup = scene.CreateObject("NinjaTargetGroup", &ninjaCam->transform())->AddComponent<CameraTargetGroup>();
  auto* ninjaView = ninjaCam->AddComponent<VirtualCamera>();
  ninjaView->follow = &ninjaGroup->transform();
  ninjaView->lookAt = &ninjaGroup->transform();
  ninjaView->followOffset = {0.0f, 1.6f, -9.0f};
  ninjaView->positionDamping = 0.35f;
  ninjaView->groupFraming = 0.75f;
  ninjaView->minimumDistance = 6.0f;
  ninjaView->maximumDistance = 16.0f;
  ninjaCam->SetActive(false);
  gm.general.ninjaCam = ninjaCam;
}

// The pose fight: its level template and fighters, the drag controller with its proxy, the
// swipe detector, the tutorial hint and the weapon pictures.
void BuildPoseFight(Scene& scene, GameManager& gm, UiHandler& ui, const PoseFightAssets& assets,
                    const FighterRoster& roster) {
  gm.angleFight = PoseFightLevel::Build(assets, PoseFighter::BuildRoster(roster, assets));
  GameObject* drag = scene.CreateObject("Draging");
  drag->AddComponent<Draging>()->controlGlob = scene.CreateObject("ControlGlob", &drag->transform());
  scene.CreateObject("SwapHandler")->AddComponent<SwapHandler>();
  if (Transform* tut = ui.transform().FindDeep("poseTut")) gm.general.poseTut = &tut->gameObject();
  ui.angleFightWeaponSelector.allWeaponSprites.clear();
  for (const WeaponDef& w : assets.weapons) ui.angleFightWeaponSelector.allWeaponSprites.push_back(w.name);
}

}  // namespace

GameManager* GameSetup::Build(Scene& scene, const StartOptions& options, const std::filesystem::path& assetsDir) {
  scene.MakeCurrent();
  GameObject* holder = scene.CreateObject("GameManager");
  auto* gm = holder->AddComponent<GameManager>();
  // The authored mode rule (fist fights and pose fights in pairs of levels), unless the player
  // chose another in the settings drawer; the command line overrides both.
  const GameType mode = options.mode ? *options.mode : GameTypeChoice::Stored().value_or(kAuthoredGameType);
  gm->gameType = GameManager::PlayableGameType(mode);

  BuildCameras(scene, *gm);

  const GunCatalogue guns = GunCatalogue::Load(assetsDir / "guns.json");
  ArenaSet arenas = ArenaBuilder::Build(scene, ArenaBuilder::Load(assetsDir / "arenas.json"), guns);
  gm->environmentData = std::move(arenas.environmentData);
  gm->general.fence = arenas.fence;
  gm->general.hurdles = std::move(arenas.hurdles);
  gm->general.guns = arenas.guns;
  gm->playerGuns = std::move(arenas.playerGuns);
  gm->opponentGuns = std::move(arenas.opponentGuns);

  const FighterRoster roster = FighterRoster::Load(assetsDir / "fighters.json");
  gm->characterData = RagdollFighter::BuildRoster(scene, roster, guns);
  NinjaSetup ninja = NinjaSetup::Load(assetsDir / "ninja.json");
  NinjaFighter::AddToRoster(gm->characterData, roster, ninja.values);
  gm->NinjaEnvironments = NinjaArenaBuilder::Build(scene, ninja.arenas);
  gm->general.deadCharacterMat = RagdollFighter::DeadMaterial();

  UiHandler* ui = UiLayout::Build(scene);
  ShopStand::Build(scene, roster, *ui);
  if (ui->general.joystick) gm->general.fixedJoystick = ui->general.joystick->GetComponentInChildren<Joystick>(true);

  BuildPoseFight(scene, *gm, *ui, PoseFightAssets::Load(assetsDir / "posefight.json"), roster);
  return gm;
}

}  // namespace rb

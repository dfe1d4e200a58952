/*
 * Runs one pose-fight bout from creating the fighters to the result screen. OnEnable builds both
 * fighters from stored roster indexes and then starts LevelStart, a coroutine that alternates
 * timed waits with waits on class-wide flags: startGame, weaponChoosed, startKavroFight and
 * gameOver. Animation and the pose solver take turns over the bodies, so effectors are released
 * before a pose is applied and faded in again afterwards. Once gameOver is set, for instance by
 * RunEnd when a run finishes, LevelStart hands the value of win to LevelEnd, which resets the
 * bout's flags.
 */
#include "game/posefight/AngleFight.h"

#include <string>

#include "game/audio/AudioController.h"
#include "game/core/GameManager.h"
#include "game/core/SharedPref.h"
#include "game/posefight/CharController.h"
#include "game/posefight/Draging.h"
#include "game/posefight/PoseDataHolder.h"
#include "game/posefight/ScreenGoFollow.h"
#include "game/ui/UiHandler.h"
#include "platform/Store.h"

namespace rb {

namespace {

void Show(const Ref<GameObject>& object, bool value) {
  if (object) object->SetActive(value);
}

void PlaySound(SoundsNames::Sound sound) {
  if (AudioController* audio = AudioController::Instance()) audio->PlaySfxSound(sound);
}

void Place(CharController& fighter, Transform* spot) {
  if (spot) fighter.transform().SetPositionAndRotation(spot->position(), spot->rotation());
}

void Play(CharController* fighter, std::string_view state) {
  if (fighter && fighter->myAnim) fighter->myAnim->Play(state);
}

void SetBool(CharController* fighter, std::string_view parameter, bool value) {
  if (fighter && fighter->myAnim) fighter->myAnim->SetBool(parameter, value);
}

// Swaps the material on the listed renderers for the shared dead-character one; LevelEnd uses it
// to mark the loser.
void Paint(CharController* fighter) {
  if (!fighter) return;
  const auto& dead = GameManager::Instance()->general.deadCharacterMat;
  for (auto& r : fighter->myRenderer)
    if (r) r->material = dead;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Set-up

void AngleFight::OnEnable() {
  // The hold flag is static and outlives a level copy, so it is cleared here. Both fighters must
  // be created before LevelStart begins, because that sequence works on player and opponent.
  ScreenGoFollow::isCircleInHold = false;
  SetCurrentPlayer();
  SetCurrentOpponent();
  StartCoroutine(LevelStart());
}

void AngleFight::OnDestroy() {
  // The charge's tweens call back into this fight when they end.
  sequence.Kill();
  sequence1.Kill();
  for (CharController* fighter : {currentLevelData.player.get(), currentLevelData.opponent.get()})
    if (fighter) gameObject().scene().Destroy(&fighter->gameObject());
}

void AngleFight::SetCurrentPlayer() {
  // A fighter the roster does not have would leave the pose fight without one.
  const int i = GameManager::ValidStoredIndex(SharedPref::CurrentCharacterIndex, charactersData.size());
  // Still needed after ValidStoredIndex: an empty roster has no valid index, so with size 0 even
  // index 0 stops here and no player is created.
  if (i < 0 || static_cast<std::size_t>(i) >= charactersData.size()) {
    Log::Error("AngleFight: no pose fighter " + std::to_string(i) + " among " + std::to_string(charactersData.size()) +
               ".");
    return;
  }
  GameObject* copy = charactersData[static_cast<std::size_t>(i)].playerTemplate.Instantiate();
  CharController* fighter = copy ? copy->GetComponent<CharController>() : nullptr;
  if (!fighter) {
    Log::Error("AngleFight: the pose fighter template " + std::to_string(i) + " has no CharController.");
    return;
  }
  // Slot 0 of the target group belongs to the player and slot 1 to the opponent.
  if (targetGroup) targetGroup->SetTarget(0, fighter->targetCam.get());
  currentLevelData.player = fighter;
  copy->name = "Player";
  copy->SetActive(true);
  player = fighter;
  const PlayerAndOpponentPositions& p = positions;
  Place(*fighter,
        PlayerAndOpponentPositions::Pick(p.playerStartPosition, p.playerStartPositionUp, p.playerStartPositionDown,
                                         fighter->isUpStart, fighter->isDownStart));
  SetCamers();
}

void AngleFight::SetCurrentOpponent() {
  Store& store = Store::Get();
  // One past the end wraps to the first opponent: with 4 entries a stored 4 becomes 0, and the 0
  // is written back. Other values outside the roster are logged below and create no opponent.
  if (store.GetInt(SharedPref::OpponentLevel) == static_cast<int>(charactersData.size()))
    store.SetInt(SharedPref::OpponentLevel, 0);
  const int j = store.GetInt(SharedPref::OpponentLevel);
  if (j < 0 || static_cast<std::size_t>(j) >= charactersData.size()) {
    Log::Error("AngleFight: no pose opponent " + std::to_string(j) + " among " + std::to_string(charactersData.size()) +
               ".");
    return;
  }
  GameObject* copy = charactersData[static_cast<std::size_t>(j)].opponentTemplate.Instantiate();
  CharController* fighter = copy ? copy->GetComponent<CharController>() : nullptr;
  if (!fighter) {
    Log::Error("AngleFight: the pose opponent template " + std::to_string(j) + " has no CharController.");
    return;
  }
  if (targetGroup) targetGroup->SetTarget(1, fighter->targetCam.get());
  currentLevelData.opponent = fighter;
  copy->name = "Enemy";
  copy->SetActive(true);
  opponent = fighter;
  const PlayerAndOpponentPositions& p = positions;
  Place(*fighter,
        PlayerAndOpponentPositions::Pick(p.opponentStartPosition, p.opponentStartPositionUp,
                                         p.opponentStartPositionDown, fighter->isUpStart, fighter->isDownStart));
  // Never the last weapon: the strongest of the set stays the player's to earn.
  for (auto& w : fighter->weapons) Show(w, false);
  const int n = static_cast<int>(fighter->weapons.size());
  // A lone weapon has to be shown although it is also the last, because n - 2 would be -1. With
  // three weapons the upper bound is 1, which keeps index 2 out of the draw.
  if (n > 0) Show(fighter->weapons[static_cast<std::size_t>(n == 1 ? 0 : Random::Range(0, n - 2))], true);
  SetCamers();
}

// Cameras are addressed by position here, 3 for the player and 2 for the opponent, while SetCamera
// finds them by name, so reordering allCamera breaks the following but not the switching. It runs
// after each fighter is created, hence the checks for one that is not there yet.
void AngleFight::SetCamers() {
  if (currentLevelData.player && allCamera.size() > 3 && allCamera[3])
    allCamera[3]->follow = currentLevelData.player->targetCam;
  if (currentLevelData.opponent && allCamera.size() > 2 && allCamera[2])
    allCamera[2]->follow = currentLevelData.opponent->targetCam;
}

void AngleFight::SetCamera(KavroFighterCamera cam) {
  const std::string_view wanted = CameraName(cam);
  VirtualCamera* chosen = nullptr;
  for (auto& c : allCamera)
    if (c && c->gameObject().name == wanted) chosen = c.get();
  // An unknown name leaves the current camera running, as nothing has been switched yet.
  if (!chosen) {
    Log::Error("AngleFight: the level has no camera named " + std::string(wanted) + ".");
    return;
  }
  // The chosen camera is turned on before the others go off, so there is no moment without an
  // active one.
  chosen->gameObject().SetActive(true);
  for (auto& c : allCamera)
    if (c && c->gameObject().name != chosen->gameObject().name) c->gameObject().SetActive(false);
}

// Despite its name, play selects the fighter: true raises the player's effector weights, false the
// opponent's. The second flag matters only for the player, where true leaves out the control
// circles.
void AngleFight::SetEffectors(bool play, bool onlyCircle) {
  if (play) {
    CharController* p = player.get();
    if (!p) return;
    if (!onlyCircle)
      for (JointName jn : {JointName::L_Hand, JointName::L_Leg, JointName::Neck, JointName::Palvis, JointName::R_Hand,
                           JointName::R_Leg})
        p->SetControlCircle(jn);
    // The elbows get full weight but no circle of their own. The knees are left out here, unlike
    // in the opponent's list below.
    for (JointName jn : {JointName::L_Elbow, JointName::L_Hand, JointName::L_Leg, JointName::Neck, JointName::Palvis,
                         JointName::R_Elbow, JointName::R_Hand, JointName::R_Leg})
      p->SetEffectorWeight(jn, 1, 1);
    return;
  }
  CharController* o = opponent.get();
  if (!o) return;
  for (JointName jn : {JointName::L_Elbow, JointName::L_Hand, JointName::L_Knee, JointName::L_Leg, JointName::Neck,
                       JointName::Palvis, JointName::R_Elbow, JointName::R_Hand, JointName::R_Knee, JointName::R_Leg})
    o->SetEffectorWeight(jn, 1, 1);
}

void AngleFight::SetCircleLimitations(LimitationPerPhase limit) {
  Draging* drag = Draging::Instance();
  drag->xMin = limit.max;
  drag->xMax = limit.min;
}

// Slides both fighters to their posing spots in 2 seconds, changing position but not rotation.
// LevelStart waits 0.5 + 2.25 = 2.75 seconds before it goes on to pose the opponent, so the slide
// is over by then.
void AngleFight::SetDragPos() {
  const PlayerAndOpponentPositions& p = positions;
  if (CharController* pl = player.get())
    if (Transform* spot = PlayerAndOpponentPositions::Pick(p.playerPosePoition, p.playerPosePoitionUp,
                                                           p.playerPosePoitionDown, pl->isUpPose, pl->isDownPose))
      Tween::Move(pl->transform(), spot->position(), 2.0f);
  if (CharController* op = opponent.get())
    if (Transform* spot = PlayerAndOpponentPositions::Pick(p.opponentPosePoition, p.opponentPosePoitionUp,
                                                           p.opponentPosePoitionDown, op->isUpPose, op->isDownPose))
      Tween::Move(op->transform(), spot->position(), 2.0f);
}

// Both runs last kRunSeconds whatever their distance, so the farther fighter moves faster. Each
// reports to RunEnd, so the bout can still time out when one fighter or its spot is absent.
void AngleFight::SetClashPos() {
  const PlayerAndOpponentPositions& p = positions;
  // The tweens die with this fight (OnDestroy kills them), so they may hold it plainly.
  auto runEnd = [this] { RunEnd(); };
  // A charge at a steady pace, as the run animation's stride has it.
  if (CharController* pl = player.get())
    if (Transform* spot = PlayerAndOpponentPositions::Pick(p.playerClashPosition, p.playerClashPositionUp,
                                                           p.playerClashPositionDown, pl->isUpClash, pl->isDownClash)) {
      sequence = Tween::NewSequence();
      sequence.Append(
          Tween::Move(pl->transform(), spot->position(), kRunSeconds).SetEase(Ease::Linear).OnComplete(runEnd));
    }
  if (CharController* op = opponent.get())
    if (Transform* spot =
            PlayerAndOpponentPositions::Pick(p.opponentClashPosition, p.opponentClashPositionUp,
                                             p.opponentClashPositionDown, op->isUpClash, op->isDownClash)) {
      op->transform().SetRotation(spot->rotation());
      sequence1 = Tween::NewSequence();
      sequence1.Append(
          Tween::Move(op->transform(), spot->position(), kRunSeconds).SetEase(Ease::Linear).OnComplete(runEnd));
    }
}

void AngleFight::RunEnd() {
  // Both runs end at about the same time and a strike may have decided the bout already; the first
  // decision stands.
  if (gameOver) return;
  GameManager::startKavroFight = false;
  win = true;
  gameOver = true;
}

// ---------------------------------------------------------------------------------------------
// The level's sequences

Sequence AngleFight::LevelStart() {
  GameManager* gm = GameManager::Instance();
  UiHandler* ui = UiHandler::Instance();
  Show(gm->general.poseTut, false);
  if (!limitations.empty()) SetCircleLimitations(limitations.front());
  co_await WaitForEndOfFrame{};

  SetCamera(KavroFighterCamera::CMBothPlayersFront);
  co_await WaitForSeconds{2.0f};

  co_await WaitUntil{[] { return GameManager::startGame; }};

  PlaySound(SoundsNames::Sound::Bell);
  SetDragPos();
  co_await WaitForSeconds{0.5f};

  SetCamera(KavroFighterCamera::CMOpponentPosing);
  co_await WaitForSeconds{2.25f};

  if (opponent) opponent->DisableAllEffectors();
  co_await WaitForEndOfFrame{};

  {
    const int level = Store::Get().GetInt(SharedPref::Level);
    const int count = static_cast<int>(opponentPoses.size());
    if (count > 0 && opponent) {
      // Stored level 2 gets the pose at index 1 instead of a random one; the same level shows
      // poseTut further down. With a single pose it falls back to the draw.
      const int index = level == 2 && count > 1 ? 1 : Random::Range(0, count - 1);
      opponent->myPosData = opponentPoses[static_cast<std::size_t>(index)];
    }
    Show(UiHandler::Instance()->general.poseRender, true);
    if (opponent) opponent->SetToInitPos();
  }
  co_await WaitForEndOfFrame{};

  SetEffectors(false, false);
  // Matches the one second an effector weight takes to fade in, so the opponent has reached its
  // pose before the camera leaves.
  co_await WaitForSeconds{1.0f};

  SetCamera(KavroFighterCamera::CMUserPosing);
  co_await WaitForSeconds{1.0f};

  if (player) UiHandler::Instance()->SetWeaponButtons(player.get());
  co_await WaitUntil{[] { return weaponChoosed; }};

  {
    const int level = Store::Get().GetInt(SharedPref::Level);
    Log::Error("Checking Level" + std::to_string(level));
    if (level == 2) Show(GameManager::Instance()->general.poseTut, true);
    if (player) player->DisableAllEffectors();
  }
  co_await WaitForSeconds{0.1f};

  if (player) player->SetToInitPos();
  co_await WaitForEndOfFrame{};

  SetEffectors(true, false);
  ui = UiHandler::Instance();
  if (ui->general.startKavroFight) ui->general.startKavroFight->gameObject().SetActive(true);
  co_await WaitUntil{[] { return GameManager::startKavroFight; }};

  gm = GameManager::Instance();
  ui = UiHandler::Instance();
  Show(gm->general.poseTut, false);
  Show(ui->general.poseRender, false);
  if (CharController* p = player.get()) {
    // The flag asks ValidateInitPosSet to record the pose. This must come before the effectors are
    // released and Run plays, or the player's dragged pose would be lost; SetToInitPos takes it up
    // again near the clash.
    p->setInitPos = true;
    p->ValidateInitPosSet();
  }
  ui->DestroyAllCircles();
  SetCamera(KavroFighterCamera::CMUserRunning);
  for (CharController* f : {player.get(), opponent.get()})
    if (f) f->DisableAllEffectors();
  Play(player.get(), "Run");
  Play(opponent.get(), "Run");
  SetClashPos();
  if (player) Show(player->speedParticles, true);
  // The run lasts 6 seconds, so about 3.5 remain when the fighters go back to their poses.
  co_await WaitForSeconds{2.5f};

  if (player) Show(player->speedParticles, false);
  SetCamera(KavroFighterCamera::CMBothPlayersClash);
  SetBool(player.get(), "GoToIdle", true);
  SetBool(opponent.get(), "GoToIdle", true);
  if (player) player->SetToInitPos();
  if (opponent) opponent->SetToInitPos();
  // Two calls for two fighters: the first restores the opponent's grip, the second the player's,
  // without bringing back the circles just destroyed.
  SetEffectors(false, false);
  SetEffectors(true, true);
  co_await WaitUntil{[] { return gameOver; }};

  PlaySound(Random::Range(0, 1) == 0 ? SoundsNames::Sound::LastBreath1 : SoundsNames::Sound::LastBreath2);
  // The outcome goes in by value, because LevelEnd clears win before it uses the result.
  StartCoroutine(LevelEnd(win));
}

Sequence AngleFight::LevelEnd(bool playerLost) {
  gameOver = false;
  win = false;
  weaponChoosed = false;
  // A run still in progress would otherwise reach RunEnd after gameOver was cleared and declare a
  // second result.
  sequence.Kill();
  sequence1.Kill();
  for (CharController* f : {player.get(), opponent.get()})
    if (f) f->DisableAllEffectors();

  const std::string_view lose = AnimationStateName(loseAnim);
  if (playerLost) {
    Paint(player.get());
    Play(player.get(), lose);
    // The winner's state is picked by its number in AnimationName, so renumbering that enum
    // changes which animations can play here.
    Play(opponent.get(), AnimationStateName(static_cast<AnimationName>(Random::Range(2, 5))));
    co_await WaitForSeconds{kResultSeconds};
    UiHandler::Instance()->ShowLoseScreen();
    co_return;
  }
  Paint(opponent.get());
  Play(player.get(), AnimationStateName(winAnim));
  Play(opponent.get(), lose);
  co_await WaitForSeconds{kResultSeconds};
  // Assigned rather than added: whatever coins held before is replaced by 50.
  UiBaseClass::coins = kWinCoins;
  UiHandler::Instance()->ShowWinScreen();
}

}  // namespace rb

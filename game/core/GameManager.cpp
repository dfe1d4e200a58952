#include "game/core/GameManager.h"

#include <algorithm>

#include "game/audio/AudioController.h"
#include "game/core/SharedPref.h"
#include "game/core/StoredValues.h"
#include "game/core/TimeScaleHandler.h"
#include "game/ninja/NinjaAI.h"
#include "game/ninja/NinjaHandController.h"
#include "game/ninja/NinjaOpponentMoves.h"
#include "game/posefight/AngleFight.h"
#include "game/posefight/CharController.h"
#include "game/ragdoll/CharacterExtension.h"
#include "game/ragdoll/EnemyAI.h"
#include "game/ragdoll/PlayerController.h"
#include "game/services/AdsHandler.h"
#include "game/shop/CharacterBuyConfig.h"
#include "game/ui/UiHandler.h"
#include "platform/Analytics.h"
#include "platform/Animator.h"
#include "platform/BuildSettings.h"
#include "platform/Store.h"

namespace rb {

namespace {
// How far inside the ninja arena's floor edges an opponent's stand and the puppet's hand stay:
// about a body's half width, and a hanging body's swing.
constexpr float kNinjaFloorMargin = 0.6f;
constexpr float kNinjaHandMargin = 1.2f;

// Deactivated at once so that a fighter on its way out takes no part in the physics steps
// still to come in this frame; the scene removes it at the end of the frame.
void DestroyNow(GameObject& object) {
  object.SetActive(false);
  object.scene().Destroy(&object);
}

}  // namespace

void GameManager::Start() { StartCoroutine(StartUp()); }

Sequence GameManager::StartUp() {
  if (testing) co_return;
  privacyPolicyURL = BuildSettings::Current().privacyPolicyUrl;
  StoredValues::Mend(characterData.size(), UiHandler::Instance()->general.upgradePrices.size());
  co_await WaitForSeconds{0.5f};
  SetLevel(true);
}

// ---------------------------------------------------------------------------------------------
// Levels

GameType GameManager::LevelMode(GameType type, int angleFightTurn) {
  // Only `all` looks at the turn: 0 gives a ragdoll fight and any other value a pose fight. A
  // fixed type is returned whatever the turn says.
  if (type == GameType::all) return angleFightTurn != 0 ? GameType::angle : GameType::ragdoll;
  return type;
}

GameType GameManager::PlayableGameType(GameType requested) { return requested; }

void GameManager::SetLevel(bool start) {
  Store& store = Store::Get();
  const int level = store.GetInt(SharedPref::Level);
  Analytics::Report("level_start", {{"level_number", level}});

  const GameType mode = LevelMode(gameType, store.GetInt(SharedPref::AngleFightTurn));
  levelMode = mode;
  if (mode == GameType::ninja)
    RagdollNinjaLevel();
  else if (mode == GameType::angle)
    AngleFightLevel();
  else
    RagdollLevel();

  UiHandler* ui = UiHandler::Instance();
  if (level == 2 && store.GetString(SharedPref::UpgradeTutorial) != "True" && gameType == GameType::ragdoll) {
    store.SetString(SharedPref::UpgradeTutorial, "True");
    Show(ui->mainUiPanel.upgradetut, true);
    if (ui->mainUiPanel.upgradeP) ui->mainUiPanel.upgradeP->Play("UpgradeTutorial");
  }

  // Coins may have changed since the shop was last drawn: refresh entries up to the first one
  // still for sale.
  for (auto& entry : ui->characterBuyConfigs) {
    CharacterBuyConfig* c = entry.get();
    if (!c) continue;
    c->CheckButtonState();
    if (c->itemConfig.buyBtn && c->itemConfig.buyBtn->gameObject().activeSelf()) break;
  }

  const bool review = !start && Remainder(level, 3) == 0;
  Log::Info(std::string("Review can be requested: ") + (review ? "yes" : "no"));
  if (review) StartCoroutine(RequestReview());
}

void GameManager::RagdollLevel() {
  Show(general.ninjaCam, false);
  Show(general.ragDollCam, true);
  // Has to come before the two fighter calls below: it selects the arena and fills the spawn
  // points they are built at.
  ResetLevel(true);
  Show(general.poseTut, false);
  UiHandler::Instance()->SetMainMenuForRagDoll(true);
  SetCurrentOpponent();
  SetCurrentPlayer();

  for (auto& hurdle : general.hurdles) Show(hurdle, false);
  // Either one random hurdle or the fence stands in the arena, not both. With no hurdles authored,
  // the first branch leaves it bare.
  if (Random::Range(0, 1) == 0) {
    Show(general.fence, false);
    if (!general.hurdles.empty())
      Show(general.hurdles[static_cast<std::size_t>(Random::Range(0, static_cast<int>(general.hurdles.size()) - 1))],
           true);
  } else {
    Show(general.fence, true);
  }

  // Class-wide, so a value left by the last fight would carry over into this one.
  CharacterExtension::isReacting = false;
  // Can be started while the level is still being built, since it waits for startGame before doing
  // anything.
  StartCoroutine(CheckGunStatus());
}

void GameManager::RagdollNinjaLevel() {
  Show(general.ninjaCam, true);
  Show(general.ragDollCam, false);
  ResetLevel(false);
  UiHandler::Instance()->SetMainMenuForNinjaFight(true);
  for (auto& hurdle : general.hurdles) Show(hurdle, false);
  // ResetLevel(false) skips SetENV, which would otherwise have hidden the ragdoll arenas.
  for (auto& env : environmentData) Show(env.ENV, false);
  SetNinjaEnvironment();
}

void GameManager::SetNinjaEnvironment() {
  const int index = ValidStoredIndex(SharedPref::ENVLevel, NinjaEnvironments.size());
  for (auto& arena : NinjaEnvironments) Show(arena.env, false);
  enemyExtensions.clear();
  ninjaEnemyCount = 0;
  if (NinjaEnvironments.empty()) {
    Log::Error("SetNinjaEnvironment: there is no ninja arena.");
    return;
  }
  ninjaArena_ = index;
  const rb::NinjaEnvironments& arena = NinjaEnvironments[static_cast<std::size_t>(index)];
  if (GameObject* env = arena.env.get()) {
    Log::Error(env->name);
    env->SetActive(true);
    if (Transform* parent = env->transform().parent()) parent->gameObject().SetActive(true);
  }

  // Designs up to the opponent's level; a level past the roster draws from the whole roster.
  const int opponentLevel = std::max(0, Store::Get().GetInt(SharedPref::OpponentLevel));
  const int designs = std::min(opponentLevel + 1, static_cast<int>(characterData.size()));
  for (const NinjaOpp& opp : arena.ninjaOpps) {
    Transform* spawn = opp.enemySpawnPoint.get();
    if (!spawn || designs <= 0) continue;
    const CharacterData& entry = characterData[static_cast<std::size_t>(Random::Range(0, designs - 1))];
    GameObject* copy = entry.ninjaEnemy.ninjaAI.Instantiate(spawn->position(), spawn->rotation(), spawn);
    if (!copy) continue;
    copy->transform().SetPositionAndRotation(spawn->position(), spawn->rotation());
    copy->SetActive(true);
    auto* ai = copy->GetComponent<NinjaAI>();
    if (!ai) {
      Log::Error("SetNinjaEnvironment: the template '" + entry.ninjaEnemy.ninjaAI.name() + "' has no NinjaAI.");
      continue;
    }
    if (auto* moves = copy->GetComponentInChildren<NinjaOpponentMoves>(true))
      moves->floorX = {arena.floorX.x + kNinjaFloorMargin, arena.floorX.y - kNinjaFloorMargin};
    ai->Strengthen(opp.strength);
    enemyExtensions.emplace_back(ai);
    ++ninjaEnemyCount;
  }
  SetNinjaPlayer(arena);
  Log::Error("EnvSettingComplete");
}

// The puppet is built afresh for every ninja level, so a knocked-out one never carries over and
// a fighter chosen in the shop takes the stage at the next level.
void GameManager::SetNinjaPlayer(const rb::NinjaEnvironments& arena) {
  if (currentNinjaPlayer) DestroyNow(currentNinjaPlayer->gameObject());
  currentNinjaPlayer.Reset();
  const int index = ValidStoredIndex(SharedPref::CurrentCharacterIndex, characterData.size());
  if (characterData.empty()) return;
  const Template& source = characterData[static_cast<std::size_t>(index)].ninjaPlayer.ninjaPlayer;
  Transform* spawn = arena.playerSpawnPoint.get();
  GameObject* puppet = spawn ? source.Instantiate(spawn->position(), spawn->rotation()) : source.Instantiate();
  if (!puppet) return;
  puppet->name = "NinjaPlayer";
  currentNinjaPlayer = puppet->GetComponent<NinjaHandController>();
  // The hand's box is authored about the spawn point; the floor's edges cut it, so the puppet
  // hanging from the hand stays over the floor.
  if (NinjaHandController* hand = currentNinjaPlayer.get(); hand && spawn) {
    const float x = spawn->position().x;
    hand->boundsMin.x = std::max(hand->boundsMin.x, arena.floorX.x + kNinjaHandMargin - x);
    hand->boundsMax.x = std::min(hand->boundsMax.x, arena.floorX.y - kNinjaHandMargin - x);
  }
  puppet->SetActive(true);

  // The side-on camera frames the puppet and every opponent, as near as the arena lets it.
  if (auto* view = general.ninjaCam ? general.ninjaCam->GetComponent<VirtualCamera>() : nullptr) {
    view->minimumDistance = arena.cameraDistance.x;
    view->maximumDistance = arena.cameraDistance.y;
  }
  CameraTargetGroup* group =
      general.ninjaCam ? general.ninjaCam->GetComponentInChildren<CameraTargetGroup>(true) : nullptr;
  if (!group) return;
  group->targets.clear();
  if (NinjaHandController* player = currentNinjaPlayer.get()) group->SetTarget(0, player->targetCam.get(), 1.0f, 1.5f);
  int slot = 1;
  for (const Ref<NinjaExtension>& enemy : enemyExtensions)
    if (enemy) group->SetTarget(slot++, enemy->targetCam.get(), 1.0f, 1.2f);
}

void GameManager::AngleFightLevel() {
  ResetLevel(true);
  UiHandler::Instance()->SetMainMenuForAngleFight(true);
  for (auto& hurdle : general.hurdles) Show(hurdle, false);
  GameObject* copy = angleFight.valid() ? angleFight.Instantiate() : nullptr;
  if (!copy) {
    Log::Error("AngleFightLevel: there is no pose-fight level template.");
    return;
  }
  // Recorded before activation, so SetCurrentPlayer can already reach the fight when the copy
  // wakes. The next ResetLevel also destroys it through this reference.
  currentAngleFight = copy;
  copy->SetActive(true);
}

void GameManager::ResetLevel(bool environment) {
  Show(UiHandler::Instance()->general.poseRender, false);
  DestroyLivePlayer();
  DestroyLiveOpponent();

  Show(general.guns, false);
  for (auto& arena : NinjaEnvironments) Show(arena.env, false);
  for (auto& gun : playerGuns) Show(gun.mygun, false);
  for (auto& gun : opponentGuns) Show(gun.mygun, false);

  for (auto& ninja : enemyExtensions)
    if (ninja) DestroyNow(ninja->gameObject());
  enemyExtensions.clear();
  if (currentNinjaPlayer) DestroyNow(currentNinjaPlayer->gameObject());
  currentNinjaPlayer.Reset();
  ninjaArena_ = -1;

  if (currentAngleFight) DestroyNow(*currentAngleFight);
  currentAngleFight.Reset();

  if (environment) SetCurrentENV();
  TimeScaleHandler::SetTimeScale(1, 99);
}

void GameManager::DestroyLivePlayer() {
  // Bound by reference so that Reset empties the stored member. The scene removes the object only
  // at the end of the frame, and until then the member must already read as empty.
  auto& live = currentLevelData.currentPlayers.playerDataRagdoll.playerController;
  if (live) DestroyNow(live->gameObject());
  live.Reset();
}

void GameManager::DestroyLiveOpponent() {
  auto& live = currentLevelData.currentPlayers.enemyDataRagdoll.enemyAI;
  if (live) DestroyNow(live->gameObject());
  live.Reset();
}

int GameManager::ValidStoredIndex(std::string_view key, std::size_t count) {
  Store& store = Store::Get();
  const int index = store.GetInt(key);
  if (index >= 0 && static_cast<std::size_t>(index) < count) return index;
  // Reaching the end is the wrap of the progression; anything else came from outside the game.
  if (index < 0 || static_cast<std::size_t>(index) > count)
    Log::Error("Stored " + std::string(key) + " " + std::to_string(index) + " is out of range; 0 is used.");
  store.SetInt(key, 0);
  return 0;
}

void GameManager::SetCurrentENV() {
  // The result is not needed here: SetENV reads the key again and finds the corrected value.
  ValidStoredIndex(SharedPref::ENVLevel, environmentData.size());
  SetENV();
}

void GameManager::SetENV() {
  for (auto& env : environmentData) Show(env.ENV, false);
  const int index = Store::Get().GetInt(SharedPref::ENVLevel);
  // SetENV can be called without SetCurrentENV, so it checks the range itself. On failure the
  // arenas stay hidden and the spawn points keep their former values.
  if (index < 0 || static_cast<std::size_t>(index) >= environmentData.size()) {
    Log::Error("SetENV: no arena " + std::to_string(index) + " among " + std::to_string(environmentData.size()) + ".");
    return;
  }
  const EnvironmentData& env = environmentData[static_cast<std::size_t>(index)];
  if (env.ENV) {
    env.ENV->SetActive(true);
    if (Transform* parent = env.ENV->transform().parent()) parent->gameObject().SetActive(true);
  }
  // GetCharacter places the fighters by these two, so a change of arena affects only fighters
  // built afterwards.
  currentLevelData.playerPos = env.playerPos;
  currentLevelData.enemyPos = env.enemyPos;
}

void GameManager::SetCurrentOpponent() {
  DestroyLiveOpponent();
  // Here the opponent's level is the roster index itself, so after the last design the first one
  // returns: with 10 designs a stored 10 becomes 0. The ninja arena treats the same key as an
  // upper limit for a random draw.
  ValidStoredIndex(SharedPref::OpponentLevel, characterData.size());
  GetCharacter(false);
}

// The level being played decides which kind of fighter to build. Under the alternating rule
// that is what `AngleFightTurn` says; under a fixed pose-fight or ninja rule `AngleFightTurn`
// stays 0, and reading it alone would drop a fist-fight fighter into the pose fight or the ninja
// arena.
void GameManager::SetCurrentPlayer() {
  const GameType mode = LevelMode(gameType, Store::Get().GetInt(SharedPref::AngleFightTurn));
  if (mode == GameType::ninja) {
    // The puppet of the level on show is swapped where it stands; with no ninja level built
    // there is nothing to swap, and the next level builds the chosen fighter.
    if (ninjaArena_ >= 0 && static_cast<std::size_t>(ninjaArena_) < NinjaEnvironments.size())
      SetNinjaPlayer(NinjaEnvironments[static_cast<std::size_t>(ninjaArena_)]);
    return;
  }
  if (mode == GameType::angle) {
    AngleFight* fight = currentAngleFight ? currentAngleFight->GetComponent<AngleFight>() : nullptr;
    if (!fight) return;
    if (CharController* old = fight->currentLevelData.player.get()) DestroyNow(old->gameObject());
    fight->currentLevelData.player.Reset();
    fight->SetCurrentPlayer();
    return;
  }
  DestroyLivePlayer();
  GetCharacter(true);
}

void GameManager::GetCharacter(bool player) {
  const std::string_view key = player ? SharedPref::CurrentCharacterIndex : SharedPref::OpponentLevel;
  // A fighter the roster does not have would leave the level without one, and no fight could start.
  const int index = ValidStoredIndex(key, characterData.size());
  if (index < 0 || static_cast<std::size_t>(index) >= characterData.size()) {
    Log::Error("GetCharacter: no fighter " + std::to_string(index) + " (" + std::string(key) + ") among " +
               std::to_string(characterData.size()) + ".");
    return;
  }
  const CharacterData& entry = characterData[static_cast<std::size_t>(index)];
  const Ref<Transform>& spawn = player ? currentLevelData.playerPos : currentLevelData.enemyPos;
  const Template& source = player ? entry.playerDataRagdoll.playerController : entry.enemyDataRagdoll.enemyAI;
  // Built in place, so that the bodies come into the world where the fighter stands.
  GameObject* fighter = spawn ? source.Instantiate(spawn->position(), spawn->rotation()) : source.Instantiate();
  if (!fighter) return;

  CharacterExtension* extension = nullptr;
  if (player) {
    auto* controller = fighter->GetComponent<PlayerController>();
    currentLevelData.currentPlayers.playerDataRagdoll.playerController = controller;
    extension = controller;
    UiHandler::Instance()->general.playerInfo = controller;
    fighter->name = "Player";
  } else {
    auto* ai = fighter->GetComponent<EnemyAI>();
    currentLevelData.currentPlayers.enemyDataRagdoll.enemyAI = ai;
    extension = ai;
    fighter->name = "Enemy";
  }
  if (extension) {
    if (general.targetGroup) general.targetGroup->SetTarget(player ? 1 : 0, extension->targetCam.get());
  } else {
    Log::Error("GetCharacter: the fighter template '" + source.name() + "' has no " +
               (player ? "PlayerController." : "EnemyAI."));
  }
  fighter->SetActive(true);
}

void GameManager::CheckOAndPHealths() {
  if (PlayerController* player = currentLevelData.currentPlayers.playerDataRagdoll.playerController.get())
    player->CheckHealth();
}

// ---------------------------------------------------------------------------------------------
// Guns

Sequence GameManager::CheckGunStatus() {
  co_await WaitUntil{[] { return startGame; }};
  if (levelMode != GameType::ragdoll) co_return;
  if (AudioController* audio = AudioController::Instance()) audio->PlaySfxSound(SoundsNames::Sound::Bell);
  co_await WaitForSeconds{8.0f};
  if (levelMode != GameType::ragdoll) co_return;
  GetAnyGun();
}

void GameManager::GetAnyGun() {
  // Each side draws its gun independently; a side with no guns authored is skipped.
  for (auto* side : {&playerGuns, &opponentGuns}) {
    for (auto& gun : *side) Show(gun.mygun, false);
    if (!side->empty())
      Show((*side)[static_cast<std::size_t>(Random::Range(0, static_cast<int>(side->size()) - 1))].mygun, true);
  }
  // ResetLevel hid this common parent, so the two chosen guns become visible only now.
  Show(general.guns, true);
}

void GameManager::Replay() {
  SetLevel(false);
  StartCoroutine(CheckGunStatus());
  // Invokes the play button's own handlers, so a replay starts its fight by the same path as a
  // press. It must follow SetLevel, which builds the level to be played.
  if (Button* play = UiHandler::Instance()->mainUiPanel.playBtn.get()) play->onClick.Invoke();
}

// ---------------------------------------------------------------------------------------------
// After-fight flow

int GameManager::Remainder(int dividend, int divisor) {
  if (divisor == 0) return dividend;
  if (divisor == -1) return 0;  // INT_MIN % -1 overflows
  return dividend % divisor;
}

bool GameManager::RatePopupAllowed(int winCount, int rateCounter, std::string_view rateUs) {
  // With a counter of 4, the 8th win passes and the 9th does not. A counter of 0 makes the
  // remainder the win count itself, so a positive count does not pass. The comparison is
  // case-sensitive and expects lower-case "true", whereas the tutorial flag is stored as "True".
  return Remainder(winCount, rateCounter) == 0 && rateUs != "true";
}

void GameManager::DoDrix() { StartCoroutine(DoDrixStuffAndAds()); }

Sequence GameManager::DoDrixStuffAndAds() {
  {
    Store& store = Store::Get();
    ratePopupCounter = store.GetInt(SharedPref::RateCounter, 4);
    winCount = StoredValues::Add(SharedPref::winCount, 1);
  }
  co_await WaitForSecondsRealtime{1.5f};

  Store& store = Store::Get();
  const int level = store.GetInt(SharedPref::Level);
  const bool allowed = RatePopupAllowed(winCount, ratePopupCounter, store.GetString(SharedPref::RateUS));
  if (allowed) Log::Info("Inside RateUS game Popup");
  if (allowed && Remainder(level, store.GetInt(SharedPref::iosNativeRate, 0)) != 0) {
    // Over a win screen still counting its coins the popup would hide that screen's buttons and
    // the two would stack: it waits for the win screen to close.
    co_await WaitUntil{[] {
      UiHandler* ui = UiHandler::Instance();
      GameObject* win = ui ? ui->winPopup.targetPanel.get() : nullptr;
      return !win || !win->activeInHierarchy();
    }};
    if (UiHandler* ui = UiHandler::Instance()) Show(ui->rateUsPanel.targetPopup, true);
    co_return;
  }
  Log::Info("Called Ads At Game WIn");
  if (level > 0)
    if (AdsHandler* ads = AdsHandler::Instance()) ads->ShowAdsAtGameWin();
}

Sequence GameManager::RequestReview() {
  // Kept in a member so that the manager outlives the suspensions below; a later request replaces
  // it.
  _reviewManager.emplace();
  auto request = _reviewManager->RequestReviewFlow();
  co_await WaitFor(request);
  // A failed request ends quietly, and play goes on without a review prompt.
  if (!request->isSuccessful() || !request->reviewInfo) co_return;
  _playReviewInfo = *request->reviewInfo;
  auto launch = _reviewManager->LaunchReviewFlow(*_playReviewInfo);
  co_await WaitFor(launch);
  // The info serves a single launch; the next review asks for a new one.
  _playReviewInfo.reset();
}

}  // namespace rb

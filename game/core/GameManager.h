// Starts the game and builds every level: picks the fight mode, resets what the last level left
// behind, selects the arena and both ragdoll fighters from the rosters, places the obstacles
// and makes the gun pick-ups appear a few seconds into a fight. It also runs the after-fight
// flow: the rate-us popup or the win advert after a won fight, and the store review at every
// third level.
//
// The game has one scene; a level is the set of objects SetLevel activates, instantiates and
// places. The scene owns the live fighters; the game manager holds Refs to them and destroys
// them at the next reset. Rosters, arenas and guns are authored once and never change.
//
// A pose-fight level is a copy of the pose-fight level template, which picks and runs its own
// fighters (AngleFight). A ninja level shows one of the ninja arenas, places its opponents at the
// arena's spawn points and builds the player's puppet afresh at its own.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/CharacterData.h"
#include "game/core/CurrentLevelData.h"
#include "game/core/EnvironmentData.h"
#include "game/core/GameType.h"
#include "game/core/Singleton.h"
#include "game/ninja/NinjaEnvironments.h"
#include "game/ragdoll/CharacterGuns.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Render.h"
#include "platform/Review.h"
#include "platform/Sequence.h"
#include "platform/Ui.h"

namespace rb {

class NinjaExtension;
class NinjaHandController;

class GameManager : public Singleton<GameManager> {
 public:
  // Shared scene objects.
  struct General {
    Ref<Joystick> fixedJoystick;
    // The fight camera's target group: slot 0 follows the opponent, slot 1 the player.
    Ref<CameraTargetGroup> targetGroup;
    Ref<GameObject> guns;  // parent of every gun pick-up
    Ref<GameObject> poseTut;
    Ref<GameObject> fence;
    Ref<GameObject> ragDollCam;
    Ref<GameObject> ninjaCam;
    std::vector<Ref<GameObject>> hurdles;
    std::shared_ptr<const Material> deadCharacterMat;
  };

  static inline int ninjaEnemyCount = 0;
  static inline bool startGame = false;
  static inline bool startKavroFight = false;
  static inline std::string privacyPolicyURL;
  // The class-wide values above as the run starts them (tests; the game never resets them).
  static void ResetClassWide() {
    ninjaEnemyCount = 0;
    startGame = startKavroFight = false;
    privacyPolicyURL.clear();
  }

  // The ninja opponents of the current ninja level.
  std::vector<Ref<NinjaExtension>> enemyExtensions;
  GameType gameType = GameType::ragdoll;
  General general;
  Template angleFight;
  CurrentLevelData currentLevelData;
  std::vector<CharacterData> characterData;
  std::vector<EnvironmentData> environmentData;
  std::vector<CharacterGuns> playerGuns;
  std::vector<CharacterGuns> opponentGuns;
  // The ninja arenas.
  std::vector<rb::NinjaEnvironments> NinjaEnvironments;
  // The player's puppet of the current ninja level, built from the chosen fighter's
  // `ninjaPlayer` template at the arena's player spawn point.
  Ref<NinjaHandController> currentNinjaPlayer;
  Ref<GameObject> currentAngleFight;
  // The mode of the level built last; the gun pick-ups appear only in a fist fight.
  GameType levelMode = GameType::ragdoll;
  // When true neither this start-up nor the UI's does anything.
  bool testing = false;

  // After-fight flow.
  int winCount = 0;
  int ratePopupCounter = 0;
  std::optional<ReviewManager> _reviewManager;
  std::optional<ReviewInfo> _playReviewInfo;

  void Start() override;

  // Builds the level for the stored progress; `start` only for the first level after launch.
  void SetLevel(bool start);
  void RagdollLevel();
  void AngleFightLevel();
  void RagdollNinjaLevel();
  void ResetLevel(bool environment);
  // Shows the ninja arena of this level and places its opponents and the player's puppet.
  void SetNinjaEnvironment();
  void SetCurrentENV();
  void SetENV();
  void SetCurrentOpponent();
  void SetCurrentPlayer();
  void GetCharacter(bool player);
  // The player's fighter re-reads its stored health and power bonuses (after an upgrade).
  void CheckOAndPHealths();
  void GetAnyGun();
  // Rings the bell when the fight starts and shows the gun pick-ups 8 s later. A sequence
  // that outlives its fist fight (a mode chosen in the menu, a quick knock-out) shows nothing
  // in a level of another mode: a pose or ninja fight has no use for pick-ups, and they would
  // stand between its fighters.
  Sequence CheckGunStatus();
  // Rebuilds the current level and starts its fight at once.
  void Replay();

  // Once per won fight, first thing on the win screen.
  void DoDrix();
  Sequence DoDrixStuffAndAds();
  Sequence RequestReview();

  // The mode the rule of `type` gives a level at the stored `AngleFightTurn`.
  static GameType LevelMode(GameType type, int angleFightTurn);
  // The game type to play for a requested one: every mode is part of this build.
  static GameType PlayableGameType(GameType requested);
  // Remainder of a truncating division; a divisor of 0 gives the dividend itself.
  static int Remainder(int dividend, int divisor);
  // Whether a win with these stored values shows the rate-us popup instead of the win advert.
  static bool RatePopupAllowed(int winCount, int rateCounter, std::string_view rateUs);

  // The valid index stored under `key` for an array of `count` entries: an index that has
  // reached the end (or is negative) is reset to 0 and stored, with a line
  // when it is further out than the end.
  static int ValidStoredIndex(std::string_view key, std::size_t count);

 private:
  Sequence StartUp();
  void DestroyLivePlayer();
  void DestroyLiveOpponent();
  void SetNinjaPlayer(const rb::NinjaEnvironments& arena);
  int ninjaArena_ = -1;  // the ninja arena of the level on show, -1 when none is
};

}  // namespace rb

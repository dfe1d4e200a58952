// The pose-fight level: on the level template that the level set-up copies for every pose-fight
// level. When the copy is enabled it creates both fighters and runs the level as one timed
// sequence: walk to the posing spots, the opponent takes an authored pose, the player picks a
// weapon and poses by dragging circles, then both charge holding their poses and the first
// striking part that touches the other fighter decides the bout (no contact by the end of the
// runs loses). The result hands over to the win or lose screen.
//
// Ownership: the copy owns nothing but its own children (cameras, spots, poses); the live
// fighters are scene objects it destroys with itself. The class-wide flags live for the run.
#pragma once

#include <vector>

#include "game/posefight/PoseFightRecords.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Sequence.h"
#include "platform/Tween.h"

namespace rb {

class CharController;
class PoseDataHolder;

class AngleFight : public Component {
 public:
  // The bout is decided.
  static inline bool gameOver = false;
  // The decided outcome: true means the opponent won (the player lost).
  static inline bool win = false;
  // The player has chosen a weapon.
  static inline bool weaponChoosed = false;
  // As the run starts (tests only).
  static void ResetClassWide() { gameOver = win = weaponChoosed = false; }

  // Seconds of the charge to the clash spots; no decisive contact by then loses.
  static constexpr float kRunSeconds = 6.0f;
  // Seconds from the decision to the win or lose screen.
  static constexpr float kResultSeconds = 3.0f;
  // Base coin reward of a won pose fight.
  static constexpr int kWinCoins = 50;

  std::vector<AngleCharacterData> charactersData;
  AngleCharacterData currentLevelData;
  std::vector<Ref<PoseDataHolder>> opponentPoses;
  std::vector<Ref<VirtualCamera>> allCamera;
  std::vector<LimitationPerPhase> limitations;
  PlayerAndOpponentPositions positions;
  AnimationName winAnim = AnimationName::Victory0;
  AnimationName loseAnim = AnimationName::Angry;
  Ref<CameraTargetGroup> targetGroup;
  Ref<CharController> player;
  Ref<CharController> opponent;
  Tween sequence;
  Tween sequence1;

  void OnEnable() override;
  void OnDestroy() override;

  void SetCurrentPlayer();
  void SetCurrentOpponent();
  void SetCamers();
  void SetCamera(KavroFighterCamera cam);
  void SetEffectors(bool play, bool onlyCircle);
  void SetCircleLimitations(LimitationPerPhase limit);
  void SetDragPos();
  void SetClashPos();
  Sequence LevelStart();
  Sequence LevelEnd(bool win);

 private:
  void RunEnd();
};

}  // namespace rb

// The base of both fist-fight fighters (PlayerController, EnemyAI): a physics body under the
// root object that carries this component. It owns the fighter's health, health bar and name
// label, the animator bools and triggers that make it stand, walk and strike, the turn-around
// that makes the pair face each other again after they pass, the guns it can hold, and the
// knock-out that dissolves the body and hands over to the win or lose screen.
//
// The class-wide values are shared by both fighters and outlive them. The lists of joints and
// renderers point into the fighter's own hierarchy; a detached camera target is destroyed with
// the fighter.
#pragma once

#include <string_view>
#include <vector>

#include "game/ragdoll/CharacterExpression.h"
#include "game/ragdoll/CharacterGuns.h"
#include "game/ragdoll/HealthInformation.h"
#include "game/ragdoll/MoveDirection.h"
#include "game/ragdoll/MoveName.h"
#include "game/ragdoll/ObjectInformation.h"
#include "game/ragdoll/RotatingTransforms.h"
#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/Render.h"
#include "platform/Tween.h"

namespace rb {

class CharacterExtension : public Component {
 public:
  static inline bool canFight = false;    // the fighters are within striking range
  static inline bool isReacting = false;  // a hit reaction runs: no hit counts
  static inline float distanceBWPlayers = 0.0f;
  static inline float opponenetPower = 0.0f;  // added to every hit the player's fighter takes
  static inline float playerPower = 0.0f;     // added to every hit the opponent takes
  // The class-wide values above as the run starts them (tests; the game never resets them).
  static void ResetClassWide() {
    canFight = isReacting = false;
    distanceBWPlayers = opponenetPower = playerPower = 0.0f;
  }

  static constexpr int kWinCoins = 30;
  static constexpr float kWinScreenDelay = 2.0f;
  static constexpr float kKnockOutTimeScale = 0.1f;
  static constexpr float kTurnSeconds = 0.5f;

  Ref<GameObject> hitSplash;
  std::vector<CharacterGuns> allCharacterGuns;
  bool isPlayer = false;
  HealthInformation myHealthInfo;
  float backwardSpeedMultiplier = 1.0f;
  float forwardSpeedMultiplier = 1.0f;
  MoveDirection myMoveDirection = MoveDirection::idle;
  RotatingTransforms rotatingTransforms;
  std::vector<CharacterExpression> characterExpressions;
  float maxDistanceToFight = 1.0f;
  Ref<Transform> pointForRay;
  Ref<Transform> targetCam;
  float startingHealth = 0.0f;
  bool iHaveGun = false;
  std::vector<Ref<MeshRenderer>> meshRenderers;
  std::vector<Ref<Joint>> joints;
  bool getJoints = false;  // authoring switch, see CollectJoints

  void SetMyHealth(const ObjectInformation& info);
  void CheckHealth();
  void SetEnemyName();
  void SetCharacterName();
  void PlayMove(MoveName move);
  void SetNormalAnimations(MoveDirection moveDirection);
  void SetMyDirection(bool forward);
  void SwapRotatingTransforms();
  void SetThisGun(GunType gunType);
  void PlayeHitSound();

  // The authoring tool behind getJoints: when it is set, clears it and collects every joint
  // and mesh renderer among the fighter's descendants.
  void CollectJoints();

  // The turn-around's working values, for whoever needs to look at them.
  Vector3 rotatingHelperPoint() const { return rotatingHelper; }
  int turnArounds() const { return conSwap; }

  void Awake() override;
  void OnDestroy() override;

 protected:
  // What the template gave myHealth, before any stored bonus: health refreshes start from it,
  // so refreshing twice never adds the bonus twice.
  float authoredHealth = 0.0f;
  // A stored float, 0 when there is no store.
  static float StoredFloat(std::string_view key);

  Vector3 rotatingHelper;
  int conSwap = 0;

  // Moves the root along its own facing by `distance` (negative: backwards), then keeps it inside
  // the ring, so no walk leaves the arena.
  void WalkAlongFacing(float distance);

 private:
  void KnockOut(const ObjectInformation& info);
  void PlayLastBreath();

  Tween hideOverhead_;  // the loser's label and bar go when the knock-out's beat is over
};

}  // namespace rb

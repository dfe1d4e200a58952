// The base of every ninja fighter (NinjaAI for the opponents, NinjaHandController for the
// player): a ragdoll held together by hinge joints under the root object that carries this
// component. It owns the fighter's health and health bar, the swords it can show, and the blade
// hit: a short sequence that takes health off, slows time for a moment, and at a knock-out
// dissolves the joints, repaints the body and opens the win or lose screen.
//
// The class-wide power bonuses are this mode's own and outlive the fighters. The lists of joints
// and renderers point into the fighter's own hierarchy; a detached camera target goes with it.
#pragma once

#include <string_view>
#include <vector>

#include "game/ninja/CharacterSwords.h"
#include "game/ninja/NingaObjInfo.h"
#include "game/ragdoll/HealthInformation.h"
#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/Render.h"
#include "platform/Sequence.h"

namespace rb {

class NinjaExtension : public Component {
 public:
  static inline float opponenetPower = 0.0f;  // added to every blade hit the player's fighter takes
  static inline float playerPower = 0.0f;     // added to every blade hit an opponent takes

  static constexpr int kWinCoins = 30;
  // A win that leaves the player's fighter with this share of its health or more is a clean one.
  static constexpr int kCleanWinCoins = 50;
  static constexpr float kCleanWinHealthShare = 0.8f;
  static constexpr float kHitTimeScale = 0.1f;
  static constexpr float kHitSlowSpeed = 2.0f;
  static constexpr float kHitRecoverSpeed = 3.0f;
  static constexpr float kHitSeconds = 0.35f;

  bool isReacting = false;
  Ref<GameObject> hitSplash;
  std::vector<CharacterSwords> allCharacterSwords;
  bool isPlayer = false;
  HealthInformation myHealthInfo;
  Ref<Transform> targetCam;
  float startingHealth = 0.0f;
  bool iHaveSword = false;
  Ref<ParticleBurst> particle;
  std::vector<Ref<MeshRenderer>> meshRenderers;
  std::vector<Ref<Joint>> joints;
  bool getComponents = false;  // authoring switch, see CollectComponents

  // One blade hit on this fighter; run by the striking part.
  Sequence SetMyHealth(NingaObjInfo info);
  // Full health from the authored value and the stored bonus, and this mode's power bonuses.
  void CheckHealth();
  // What a fighter starts its fight with: the player's fighter its authored health plus the
  // health upgrades bought, and its blade the damage upgrades (playerPower); an opponent exactly
  // what its arena authored. The opponents' side of the stored progression (the fist fight's
  // health and power steps) stays out: the arenas carry this mode's curve, and steps of power
  // that no upgrade on sale here can answer made a wall of it.
  void LoadStoredBonuses();
  void SetEnemyName();
  void SetCharacterName();
  void PlayeHitSound();
  void SetThisGun(SwordType swordType);

  // The win reward a knock-out by `striker` (the player's fighter) earns.
  static int WinReward(const NinjaExtension* striker);

  // The authoring tool behind getComponents: when it is set, clears it and collects every hinge
  // joint and mesh renderer among the fighter's descendants.
  void CollectComponents();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 protected:
  // What the template gave myHealth, before any stored bonus.
  float authoredHealth = 0.0f;

 private:
  void KnockOut(const NingaObjInfo& info);

  // The joints a knock-out lets go of besides `joints`: room for them is made in Awake, as the
  // knock-out comes in the middle of a fight step.
  static constexpr std::size_t kOtherHolds = 16;
  std::vector<Joint*> otherHolds_;
};

}  // namespace rb

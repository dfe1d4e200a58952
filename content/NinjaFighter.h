// The ninja fighter templates: for each fighter design of the roster, an opponent and a player
// puppet, with the ninja fight's own values from assets/ninja.json.
//
// Both are ragdolls held together by hinge joints about the fighter's left-right axis (the
// normal of the side-on picture), so destroying a joint really drops the part. Body parts are
// direct children of the fighter's root, which never moves: each part follows only its joints.
//
// The opponent stands like the fist-fight fighters: "Stand", a kinematic body its
// NinjaOpponentMoves walks and turns, carries the pelvis by a stiff hinge; the sword is fixed in
// the right hand, and the shoulder's spring target swings it. The player's puppet hangs from
// "Hand", the body the stick moves (no gravity, every axis frozen, so it stays where it is left);
// the sword is its own body on a springy hinge in that hand, so it lags and whips as the hand
// moves. Its solid blade hits by collision; a slightly larger trigger edge cuts limbs.
//
// Layers: the player's puppet on kPlayerLayer, the opponents on kEnemyLayer; neither collides
// with itself.
//
// Ownership: templates capture their values by value; everything built belongs to the scene.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "content/RagdollFighter.h"
#include "game/core/CharacterData.h"
#include "platform/Engine.h"
#include "platform/Json.h"

namespace rb {

// The ninja fight's values, shared by every design and scaled by it (see Build).
struct NinjaValues {
  float playerHealth = 100.0f;
  float opponentHealth = 100.0f;
  float bladeDamage = 34.0f;          // the player's blade
  float opponentBladeDamage = 10.0f;  // an opponent's blade
  float handSpeed = 6.0f;             // units per second at full stick
  float walkSpeed = 1.1f;
  float reach = 1.7f;
  Vector2 waitBetSwing{0.6f, 1.4f};
  float windUpSeconds = 0.45f;
  float strikeSeconds = 0.2f;
  float staggerSeconds = 0.7f;
  float swordLength = 1.0f;
  // The player's puppet, at the roster's first build: the mass of its body and free limbs, and
  // of the two segments of the sword arm it hangs by.
  float puppetMass = 7.0f;
  float upperArmMass = 5.0f;
  float lowerArmMass = 3.4f;
  int puppetSolverIterations = 80;
  // The hanging chain's joints: limits in degrees either way from hanging straight (the elbow's
  // range bends one way), springs toward hanging straight.
  float wristLimit = 80.0f;
  float wristSpring = 300.0f;
  float wristDamper = 15.0f;
  Vector2 elbowRange{-20.0f, 30.0f};
  float shoulderLimit = 45.0f;
  float armSpring = 150.0f;  // elbow and shoulder
  float armDamper = 6.0f;

  // Reads the fields present over the defaults; nothing when a value is out of range.
  static std::optional<NinjaValues> FromJson(const json::Value& v, std::string* error = nullptr);
};

class NinjaFighter {
 public:
  static constexpr int kPlayerLayer = 10;
  static constexpr int kEnemyLayer = 11;

  // Fills the ninja entries of each roster entry (same order as the roster's designs).
  static void AddToRoster(std::vector<CharacterData>& roster, const FighterRoster& designs, const NinjaValues& values);

  static Template OpponentTemplate(const FighterDesign& design, const NinjaValues& values);
  static Template PlayerTemplate(const FighterDesign& design, const NinjaValues& values);

  static void BuildOpponent(GameObject& root, const FighterDesign& design, const NinjaValues& values);
  static void BuildPlayer(GameObject& root, const FighterDesign& design, const NinjaValues& values);
};

}  // namespace rb

// The fist-fight fighter templates, built from the roster in assets/fighters.json.
//
// A fighter stands like a puppet: its root object carries the PlayerController or EnemyAI and
// a kinematic rigid body that the game translates; the pelvis hangs from it by a stiff joint;
// every other body part (capsules, boxes, spheres with their own rigid body) hangs from its
// parent part by a ConfigurableJoint whose angular drives turn it toward the matching bone of
// an invisible animated skeleton (AnimCopier). Every part carries a HitObject: fists and feet
// strike (with continuous collision), the rest is struck and carries a ReactionHandler. At a
// knock-out the joints go and the body falls apart.
//
// Root children, in order: "Skeleton" (animated, invisible), "Pelvis" (the body), "PointForRay",
// "TargetCam", and last "Overhead" (health bar and name label, left out of the turn-around's
// pivot point). The spine part is named "Spine". The right hand holds "GunHolder", the attach
// point of the fighter's guns (one inactive gun per kind, built by GunTemplates).
//
// Layers: the player's fighter is on kPlayerLayer, the opponent on kEnemyLayer; neither layer
// collides with itself, so a fighter's own parts never push each other. Against the other
// fighter every part looks ahead (Rigidbody::contactLookahead), so a fist or a kick fast enough
// to cover its own thickness in one step stops at the other's surface instead of inside it.
//
// Ownership: templates capture their design by value; every object they build belongs to the
// scene. PrepareScene makes the scene-wide pieces the fighters share (the reaction poses and the
// turn references); BuildRoster calls it.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/FighterSkeleton.h"
#include "content/GunTemplates.h"
#include "game/core/CharacterData.h"
#include "platform/Engine.h"
#include "platform/Json.h"
#include "platform/Render.h"

namespace rb {

// One fighter design of the roster.
struct FighterDesign {
  std::string name = "Fighter";
  Color skin{0.87f, 0.68f, 0.52f, 1.0f};
  Color shirt{0.75f, 0.2f, 0.18f, 1.0f};
  Color pants{0.16f, 0.2f, 0.3f, 1.0f};
  Color gloves{0.85f, 0.1f, 0.1f, 1.0f};
  Color shoes{0.1f, 0.1f, 0.1f, 1.0f};
  float height = 1.0f;  // scales every length of the skeleton
  // Scales the fist-fight body on top of `height` (the pose and ninja fights keep `height`): a
  // shorter opponent's fists and feet fall short of a fighter standing just beyond its reach.
  float reach = 1.0f;
  float bulk = 1.0f;   // scales the thickness of the body parts
  float mass = 70.0f;  // kilograms, shared among the parts
  float health = 100.0f;
  float punchDamage = 6.0f;
  float kickDamage = 8.0f;
  float forwardSpeed = 1.0f;   // units per second
  float backwardSpeed = 0.8f;  // units per second
  float stopForcing = 0.8f;    // the player's fighter stops walking this close
  // The opponent closes in, without pausing, while farther apart than closeIn, and stops walking
  // forward at closestApproach.
  float closeIn = 1.4f;
  float closestApproach = 0.68f;
  float driveStrength = 1.0f;  // scales the joints' angular drives: how firmly the body holds the pose
  float push = 12.0f;          // the impulse a hit gives the torso
  Vector2 waitBetAction{0.9f, 1.8f};
  Vector2 waitBetIdle{1.0f, 2.5f};
  Vector2 waitBetMove{0.3f, 1.0f};

  // The values of the design's opponent template, when they differ from the player's fighter
  // (an opponent meets the growing opponent bonuses; the player's fighter meets the upgrades).
  std::shared_ptr<const FighterDesign> opponent;

  const FighterDesign& AsOpponent() const { return opponent ? *opponent : *this; }
  FighterProportions Proportions() const;
  FighterProportions FistProportions() const;

  // Reads the fields present, keeping the defaults for the rest; an "opponent" object holds the
  // opponent template's own values on top of the design's. Nothing when `v` is not an object or
  // a value is out of range (with `error` set).
  static std::optional<FighterDesign> FromJson(const json::Value& v, std::string* error = nullptr);
};

struct FighterRoster {
  std::vector<FighterDesign> fighters;

  // Reads the roster; a missing or malformed file gives one error line and Defaults().
  static FighterRoster Load(const std::filesystem::path& file);
  static std::optional<FighterRoster> FromJson(const json::Value& document, std::string* error);
  // The shipped fighters.json, as built into the game.
  static FighterRoster Defaults();
};

class RagdollFighter {
 public:
  static constexpr int kPlayerLayer = 8;
  static constexpr int kEnemyLayer = 9;
  static inline constexpr std::string_view kGunHolder = "GunHolder";

  // The scene-wide pieces every fighter uses. Must run outside a template build (the objects
  // it makes are roots of their own); running it again in the same scene changes nothing.
  static void PrepareScene(Scene& scene);

  // The roster entries for the game manager's characterData: each design's player and
  // opponent templates. Prepares the scene.
  static std::vector<CharacterData> BuildRoster(Scene& scene, const FighterRoster& roster, const GunCatalogue& guns);

  static Template PlayerTemplate(const FighterDesign& design, const GunCatalogue& guns);
  static Template EnemyTemplate(const FighterDesign& design, const GunCatalogue& guns);

  // Builds a fighter under `root` (the template's builder).
  static void Build(GameObject& root, const FighterDesign& design, bool player, const GunCatalogue& guns);

  // The fighter's look alone, standing in its rest pose under `root`: the same meshes and
  // materials as the fighter, without bodies, joints or behaviour (for portraits and stands).
  static void BuildLook(GameObject& root, const FighterDesign& design);

  // The material a knocked-out fighter wears.
  static std::shared_ptr<const Material> DeadMaterial();
};

}  // namespace rb

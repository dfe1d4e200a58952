// The fighter's authored motion: clips built in code from keyframed poses of the humanoid
// skeleton (FighterSkeleton), and the controller that plays them from the fighter's animator
// parameters.
//
// The controller starts in "Idle" (the fight stance). The bools "Idle", "WalkForward" and
// "WalkBackward" switch between standing and walking; the triggers "KickLeft", "KickRight",
// "PunchRight" and "PunchLeft" throw a strike from any state, which then returns to walking
// or standing. "Run" (the pose fight's charge) returns to "Idle" once the bool "GoToIdle" is
// set. "HitReaction", "Knockout", "Angry", "Victory0" to "Victory3" and the empty "None" (the
// skeleton's rest pose) are played by name.
//
// Ownership: clips and controllers are immutable once built; SharedController hands the same
// one to every fighter of the same proportions.
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "content/FighterSkeleton.h"
#include "platform/Animator.h"

namespace rb {

class FighterAnimations {
 public:
  // Bool parameters.
  static inline constexpr std::string_view kIdle = "Idle";
  static inline constexpr std::string_view kWalkForward = "WalkForward";
  static inline constexpr std::string_view kWalkBackward = "WalkBackward";
  static inline constexpr std::string_view kGoToIdle = "GoToIdle";
  // Triggers, each also the name of the state it plays.
  static inline constexpr std::string_view kKickLeft = "KickLeft";
  static inline constexpr std::string_view kKickRight = "KickRight";
  static inline constexpr std::string_view kPunchRight = "PunchRight";
  static inline constexpr std::string_view kPunchLeft = "PunchLeft";
  // States played by name.
  static inline constexpr std::string_view kRun = "Run";
  static inline constexpr std::string_view kHitReaction = "HitReaction";
  static inline constexpr std::string_view kKnockout = "Knockout";
  static inline constexpr std::string_view kNone = "None";
  static inline constexpr std::string_view kAngry = "Angry";
  static inline constexpr std::string_view kVictory0 = "Victory0";
  static inline constexpr std::string_view kVictory1 = "Victory1";
  static inline constexpr std::string_view kVictory2 = "Victory2";
  static inline constexpr std::string_view kVictory3 = "Victory3";

  // Every state of the controller ("Idle", the walks and the strikes share their parameter's name).
  static inline constexpr std::array<std::string_view, 16> kStates = {
      kIdle,        kWalkForward, kWalkBackward, kKickLeft, kKickRight, kPunchRight, kPunchLeft, kRun,
      kHitReaction, kKnockout,    kNone,         kAngry,    kVictory0,  kVictory1,   kVictory2,  kVictory3};

  // Event of every strike clip at the moment the fist or foot is fully out; its string
  // parameter is the strike's name.
  static inline constexpr std::string_view kStrikeEvent = "Strike";

  // The clip a state plays, built for those proportions; null for "None" and unknown names.
  static std::shared_ptr<const AnimationClip> BuildClip(std::string_view state, const FighterProportions& proportions);
  static std::shared_ptr<const AnimatorController> BuildController(const FighterProportions& proportions = {});
  // One controller per distinct proportions, built on first use and kept for the whole run.
  static std::shared_ptr<const AnimatorController> SharedController(const FighterProportions& proportions = {});
  // Adds an animator with the shared controller and the humanoid avatar to a skeleton's root
  // object (FighterSkeleton::Build).
  static Animator& AttachAnimator(GameObject& skeletonRoot, const FighterProportions& proportions = {});
};

}  // namespace rb

// The UI's authored animations: the settings drawer, the upgrade tutorial, the start-up
// transition and the win screen's multiplier bar. Each controller animates children of its
// animator's object by the names UiLayout gives them, in canvas units, so they look the same
// at every screen size.
//
// Ownership: controllers are built once and shared read-only by the animators that play them.
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "platform/Animator.h"

namespace rb {

struct UiAnimations {
  static constexpr std::string_view kNewState = "New State";
  static constexpr std::string_view kSettingOpen = "SettingOpen";
  static constexpr std::string_view kSettingClose = "SettingClose";
  static constexpr std::string_view kUpgradeTutorial = "UpgradeTutorial";
  static constexpr std::string_view kTransition = "Transition";
  static constexpr std::string_view kMultiplier = "Multiplier";

  // Settings drawer: "New State" (closed, as authored), "SettingOpen" unrolls the child "Drawer"
  // downward from its top edge and leaves it open, "SettingClose" rolls it up and hides it.
  static constexpr float kDrawerSeconds = 0.25f;
  static std::shared_ptr<const AnimatorController> Setting();

  // Upgrade panel: "New State" (still) and "UpgradeTutorial", a loop that pulses the three
  // upgrade buttons and bobs the tutorial hint.
  static std::shared_ptr<const AnimatorController> Upgrade();

  // Transition screen: one pass that grows the logo and fills the loading bar ("Logo",
  // "LoadingBar/Fill") over `seconds`.
  static std::shared_ptr<const AnimatorController> Transition(float seconds);

  // Multiplier bar: the child "Pointer" sweeps across the bar and back in a loop; entering each
  // zone fires "SetMultiplier" with that zone's value.
  static constexpr std::array<int, 5> kZones = {2, 3, 5, 3, 2};
  static constexpr float kBarWidth = 500.0f;
  static constexpr float kPointerTravel = 480.0f;  // centre to centre of the outermost stops
  static constexpr float kPointerY = 42.0f;
  static constexpr float kSweepSeconds = 1.0f;  // one way
  static std::shared_ptr<const AnimatorController> Multiplier();
};

}  // namespace rb

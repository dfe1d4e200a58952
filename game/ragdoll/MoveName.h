// The four strikes a ragdoll fighter throws. Each name is also the animator trigger that plays it.
#pragma once

#include <string_view>

namespace rb {

enum class MoveName : int { KickLeft = 0, KickRight = 1, PunchRight = 2, PunchLeft = 3 };

inline constexpr int kMoveNameCount = 4;

// The member's name as written above, which is the trigger's name; empty outside the enumeration.
constexpr std::string_view MoveNameText(MoveName move) {
  switch (move) {
    case MoveName::KickLeft:
      return "KickLeft";
    case MoveName::KickRight:
      return "KickRight";
    case MoveName::PunchRight:
      return "PunchRight";
    case MoveName::PunchLeft:
      return "PunchLeft";
  }
  return {};
}

}  // namespace rb

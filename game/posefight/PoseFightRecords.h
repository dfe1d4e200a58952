// The value records and enumerations of the pose-fight level (AngleFight): the roster entry,
// the drag box, the eighteen spots, the animator state names of the outcome and the names of
// the level's cameras.
#pragma once

#include <array>
#include <string_view>

#include "platform/Engine.h"
#include "platform/Math.h"

namespace rb {

class CharController;

// A roster entry holds the two templates; the level's own entry holds the two live fighters.
struct AngleCharacterData {
  Template playerTemplate;
  Template opponentTemplate;
  Ref<CharController> player;
  Ref<CharController> opponent;
};

// A drag box in world coordinates. The level hands `max` to the drag controller as the lower
// corner and `min` as the upper one, so `max` is authored as the box's lower corner.
struct LimitationPerPhase {
  Vector3 max;
  Vector3 min;
};

struct PlayerAndOpponentPositions {
  Ref<Transform> playerStartPosition, playerStartPositionUp, playerStartPositionDown;
  Ref<Transform> opponentStartPosition, opponentStartPositionUp, opponentStartPositionDown;
  Ref<Transform> playerPosePoition, playerPosePoitionUp, playerPosePoitionDown;
  Ref<Transform> opponentPosePoition, opponentPosePoitionUp, opponentPosePoitionDown;
  Ref<Transform> playerClashPosition, playerClashPositionUp, playerClashPositionDown;
  Ref<Transform> opponentClashPosition, opponentClashPositionUp, opponentClashPositionDown;

  // The eighteen spots in order, with the names they are authored under.
  std::array<Ref<Transform>*, 18> All() {
    return {&playerStartPosition,     &playerStartPositionUp,     &playerStartPositionDown, &opponentStartPosition,
            &opponentStartPositionUp, &opponentStartPositionDown, &playerPosePoition,       &playerPosePoitionUp,
            &playerPosePoitionDown,   &opponentPosePoition,       &opponentPosePoitionUp,   &opponentPosePoitionDown,
            &playerClashPosition,     &playerClashPositionUp,     &playerClashPositionDown, &opponentClashPosition,
            &opponentClashPositionUp, &opponentClashPositionDown};
  }
  static constexpr std::array<std::string_view, 18> kNames = {
      "playerStartPosition",     "playerStartPositionUp",     "playerStartPositionDown", "opponentStartPosition",
      "opponentStartPositionUp", "opponentStartPositionDown", "playerPosePoition",       "playerPosePoitionUp",
      "playerPosePoitionDown",   "opponentPosePoition",       "opponentPosePoitionUp",   "opponentPosePoitionDown",
      "playerClashPosition",     "playerClashPositionUp",     "playerClashPositionDown", "opponentClashPosition",
      "opponentClashPositionUp", "opponentClashPositionDown"};

  // The "Down" variant when `down`, else the "Up" variant when `up`, else the plain spot.
  static Transform* Pick(const Ref<Transform>& plain, const Ref<Transform>& upSpot, const Ref<Transform>& downSpot,
                         bool up, bool down) {
    if (down) return downSpot.get();
    if (up) return upSpot.get();
    return plain.get();
  }
};

// Animator states of the outcome; the names double as state names.
enum class AnimationName : int { None = 0, Angry = 1, Victory0 = 2, Victory1 = 3, Victory2 = 4, Victory3 = 5 };

constexpr std::string_view AnimationStateName(AnimationName a) {
  constexpr std::array<std::string_view, 6> names = {"None", "Angry", "Victory0", "Victory1", "Victory2", "Victory3"};
  const int i = static_cast<int>(a);
  return i >= 0 && i < 6 ? names[static_cast<std::size_t>(i)] : std::string_view{};
}

// The level's cameras; the names double as the camera objects' names.
enum class KavroFighterCamera : int {
  CMBothPlayers = 0,
  CMUserPosing = 1,
  CMOpponentPosing = 2,
  CMUserRunning = 3,
  CMBothPlayersFront = 4,
  CMBothPlayersClash = 5,
};

constexpr std::string_view CameraName(KavroFighterCamera c) {
  constexpr std::array<std::string_view, 6> names = {"CMBothPlayers", "CMUserPosing",       "CMOpponentPosing",
                                                     "CMUserRunning", "CMBothPlayersFront", "CMBothPlayersClash"};
  const int i = static_cast<int>(c);
  return i >= 0 && i < 6 ? names[static_cast<std::size_t>(i)] : std::string_view{};
}

}  // namespace rb

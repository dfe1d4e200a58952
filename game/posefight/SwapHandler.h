// A scene-wide swipe detector (a scene singleton): the direction of the whole swipe from where it
// began, the movement since the previous frame, and whether the touch holds still.
#pragma once

#include "game/core/Singleton.h"
#include "platform/Engine.h"
#include "platform/Math.h"

namespace rb {

enum class SwapState { None = 0, Hold = 1, Moving = 2 };
enum class SwapDirection { None = 0, Up = 1, Down = 2, Left = 3, Right = 4 };

class SwapHandler : public Singleton<SwapHandler> {
 public:
  float swapDetectOffSet = 1.0f;
  SwapState curSwapState = SwapState::None;
  SwapDirection swapDir = SwapDirection::None;
  SwapDirection swapVerticalContinous = SwapDirection::None;
  SwapDirection swapHorizontalContinous = SwapDirection::None;
  Vector3 initPos;
  Vector3 previousPos;
  Vector3 curPos;
  Vector2 deltaPos;
  bool canDetectMovements = false;

  // Some UI element lies under the pointer.
  static bool IsPointerOverUIObject();
  bool IsMouseInScreen() const;
  void ResetStuff();

  void Update() override;
};

}  // namespace rb

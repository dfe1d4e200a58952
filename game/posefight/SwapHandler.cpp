/*
 * Follows one press by mouse or single touch. The press stores its starting point; while it lasts,
 * each update compares the current point with that start for swapDir, and with the previous
 * frame's point for the two continuous directions. Release or cancellation runs ResetStuff, after
 * which updates return early until the next press.
 */
#include "game/posefight/SwapHandler.h"

#include "platform/Input.h"
#include "platform/Ui.h"

namespace rb {

bool SwapHandler::IsPointerOverUIObject() {
  return EventSystem::IsPointerOverUI();
}

// The upper bounds are exclusive: on a screen 800 wide, x = 799 is inside and 800 is not.
bool SwapHandler::IsMouseInScreen() const {
  return curPos.x >= 0 && curPos.x < static_cast<float>(Screen::width()) && curPos.y >= 0 &&
         curPos.y < static_cast<float>(Screen::height());
}

void SwapHandler::ResetStuff() {
  canDetectMovements = false;
  curSwapState = SwapState::None;
  swapDir = SwapDirection::None;
  swapVerticalContinous = SwapDirection::None;
}

void SwapHandler::Update() {
  const float d = swapDetectOffSet;
  const int touches = Input::touchCount();
  const Touch first = Input::GetTouch(0);
  if (Input::GetMouseButtonDown(0) || (touches == 1 && first.phase == TouchPhase::Began)) {
    // Must come before canDetectMovements is set below, because it turns that flag off.
    ResetStuff();
    // With no touch the platform's first touch is the mouse pointer's stand-in.
    const Vector2 at = touches > 0 ? first.position : Input::mousePosition();
    initPos = {at.x, at.y, 0.0f};
    previousPos = initPos;
    curPos = initPos;
    canDetectMovements = true;
  }
  if (!canDetectMovements) return;
  if (touches > 0) {
    curPos = {first.position.x, first.position.y, 0.0f};
    deltaPos = first.deltaPosition;
  } else {
    const Vector2 at = Input::mousePosition();
    curPos = {at.x, at.y, 0.0f};
    deltaPos = Input::mouseDelta();
  }
  if (Input::GetMouseButton(0) || touches == 1) {
    // The horizontal tests come first, so a diagonal swipe counts as sideways: with d = 1, a move
    // of (5, 40) gives Right. A move within d on both axes gives None.
    if (curPos.x > initPos.x + d)
      swapDir = SwapDirection::Right;
    else if (curPos.x < initPos.x - d)
      swapDir = SwapDirection::Left;
    else if (curPos.y > initPos.y + d)
      swapDir = SwapDirection::Up;
    else if (curPos.y < initPos.y - d)
      swapDir = SwapDirection::Down;
    else
      swapDir = SwapDirection::None;
    // Measured from the previous frame, so a slow drag of less than d per frame reads None here
    // while swapDir still shows its direction.
    swapHorizontalContinous = curPos.x > previousPos.x + d   ? SwapDirection::Right
                              : curPos.x < previousPos.x - d ? SwapDirection::Left
                                                             : SwapDirection::None;
    swapVerticalContinous = curPos.y > previousPos.y + d   ? SwapDirection::Up
                            : curPos.y < previousPos.y - d ? SwapDirection::Down
                                                           : SwapDirection::None;
    // Moved on only after both comparisons above, which need last frame's point.
    previousPos = curPos;
    const bool still =
        (deltaPos.x == 0.0f && deltaPos.y == 0.0f) || (touches == 1 && first.phase == TouchPhase::Stationary);
    curSwapState = still ? SwapState::Hold : SwapState::Moving;
  }
  if (Input::GetMouseButtonUp(0) ||
      (touches == 1 && (first.phase == TouchPhase::Ended || first.phase == TouchPhase::Canceled)))
    ResetStuff();
}

}  // namespace rb

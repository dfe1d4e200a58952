// Drives the UI through the same input path a player uses, for the autoplay bot and tests: a
// button found by its object's name is pressed and released at its centre with the mouse, the
// joystick is held with a touch. Nothing here calls a listener directly, so a covered,
// hidden or non-interactable button behaves exactly as it would under a player's finger.
#pragma once

#include <string_view>

#include "engine/ui/InputState.h"
#include "platform/Ui.h"

namespace rb {

class UiDriver {
 public:
  enum class Result { Queued, NotFound, NotInteractable, Covered };

  explicit UiDriver(InputState& input) : input_(input) {}

  // Queues a press at the button's centre and its release: the next frame sees the press,
  // the one after the release and the click. Queues nothing unless the result is Queued.
  Result ClickButton(std::string_view objectName);
  void ClickAt(Vector2 screenPoint);
  // An active, enabled button on an object of this name; one that a press would reach first.
  static Button* FindButton(std::string_view objectName);

  // Holds the joystick with a touch, pushed in `direction` (its length a fraction of the radius).
  void HoldJoystick(Joystick& joystick, Vector2 direction);
  void ReleaseJoystick();

  static constexpr int kJoystickFinger = 9;

 private:
  InputState& input_;
  bool holding_ = false;
};

}  // namespace rb

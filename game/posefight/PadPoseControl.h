// The pose fight without a pointer. The control circles take the keyboard and gamepad focus
// like buttons (Tab and the shoulder buttons step through them too); Confirm (the south button,
// Enter, Space) on the focused circle grabs it through the same hooks a pointer press calls,
// then the left stick or the move keys push a stand-in pointer over the screen that the drag
// controller reads as it reads the pointer (same plane, same box), until Confirm or Back lets go.
//
// Ownership: on the canvas for the whole run; reaches the circles through UiHandler's pool.
#pragma once

#include <vector>

#include "platform/Engine.h"
#include "platform/Math.h"

namespace rb {

class ScreenGoFollow;

class PadPoseControl : public Component {
 public:
  // How fast the stand-in pointer crosses the screen at full tilt, in screen heights a second.
  static constexpr float kSpeed = 0.8f;

  void Update() override;
  void OnDisable() override { Release(); }

  // Grabs a circle as a pointer press on it would; false when one is held already.
  bool Grab(ScreenGoFollow& circle);
  void Release();
  bool holding() const { return static_cast<bool>(held_); }

 private:
  void WireCircles();
  void StepFocus(int by);

  PooledList<ScreenGoFollow*> circles_;  // scratch, kept for its storage
  Ref<ScreenGoFollow> held_;
  Vector2 cursor_;
  bool armed_ = false;  // the press that grabbed is over
};

}  // namespace rb

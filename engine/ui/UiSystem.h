// The UI's frame: owns the input state and, once per frame in the frame loop's input phase,
// takes the queued device events into the frame's snapshot and turns them into UI events:
// presses and releases (pointer hooks of the pressed object's components), clicks of buttons,
// focus and typing of input fields, joystick drags, and the joystick's keyboard and gamepad
// fallback.
//
// A click is a press and a release of the same pointer over the same object (found again at
// the release), on a button that is interactable at the release. Every pointer is tracked on
// its own: the mouse's left button and each touch. The snapshot's pointer changes are taken in
// the order they happened, each hit-tested where it happened, however many a frame holds.
//
// The runtime makes one UiSystem (which installs its InputState, so Input:: reads it), calls
// Attach(loop) once (which lists the joysticks already enabled in the loop's scene), and feeds
// input() from the window's events (desktop) or a script (headless,
// tests). Ownership: the runtime owns the UiSystem; the hook it adds to the loop does nothing
// once the UiSystem is gone.
#pragma once

#include <memory>
#include <vector>

#include "engine/ui/FocusNavigator.h"
#include "engine/ui/InputState.h"
#include "platform/Ui.h"

namespace rb {

class FrameLoop;

class UiSystem {
 public:
  UiSystem();
  ~UiSystem();
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  // Adds this system's frame to the loop's input phase.
  void Attach(FrameLoop& loop);
  InputState& input() { return input_; }

  // One frame: the input snapshot, then the UI events. Attach makes the loop call it.
  void Frame();
  // The UI events of the current snapshot alone.
  void ProcessEvents();

  // The UI system attached to this scene's loop, or null.
  static UiSystem* Find(const Scene& scene);
  // The joysticks enabled on active objects of the scene, in the order they came up, so the
  // devices steer them each frame without a walk of the scene. Joystick calls these.
  void AddJoystick(Joystick& joystick);
  void RemoveJoystick(Joystick& joystick);
  // Keyboard and gamepad focus; its onPause hears the pause action.
  FocusNavigator& focus() { return focus_; }

 private:
  struct Pointer {
    Ref<GameObject> target;
    Ref<Selectable> selectable;
    Ref<Joystick> joystick;
    Vector2 pressPosition;
  };
  void Press(int id, Vector2 position);
  void Drag(int id, Vector2 position);
  void Release(int id, Vector2 position, bool mayClick);
  void DriveJoysticks();
  void Typing();

  InputState input_;
  // The pointers held down, in id order. A flat list: a press or release must not allocate in
  // the middle of a fight, and rarely more than two are down at once.
  std::vector<std::pair<int, Pointer>> pointers_;
  std::vector<std::pair<int, Pointer>>::iterator FindPointer(int id);
  // Kept between frames, so that a frame's touches and joysticks allocate nothing.
  std::vector<int> fingers_, lost_;
  std::vector<Ref<Joystick>> joysticks_;
  FocusNavigator focus_;
  const Scene* scene_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace rb

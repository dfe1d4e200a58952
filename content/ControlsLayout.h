// The controls panel as scene objects: a "controlsBtn" in the settings drawer and a popup
// "controlsPopup" listing every action with its two key buttons and its gamepad button, a
// notice line, "reset to defaults" and a close button; the ControlsPanel on the canvas is wired
// to them. Also marks, across the whole UI, the button each screen's keyboard and gamepad
// focus starts on and the buttons the back action presses.
//
// Ownership: the scene owns everything built here; the returned panel is valid for the current
// call only.
#pragma once

namespace rb {

class ControlsPanel;
class Transform;
class UiHandler;

struct ControlsLayout {
  // `drawer` is the settings drawer the open button goes into (beside the picture-quality button under it).
  static ControlsPanel* Build(Transform& canvas, Transform& drawer);
  // Defaults: the play buttons, continue on the win and lose screens, each popup's main button.
  // Cancel buttons: each popup's close. The pose fight's circles become focusable, grabbed and
  // moved by keys and gamepad (PadPoseControl).
  static void MarkFocus(UiHandler& ui);
};

}  // namespace rb

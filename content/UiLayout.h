// The game's whole UI as scene objects: one canvas laid out for a 1280x720 screen that scales
// to others (corners and edges keep their margins, the centre stays centred), holding the main
// menu of every mode, the in-fight controls, the joystick, the coin counter, every popup, the
// win and lose screens and the start-up transition, with the UiHandler on the canvas wired to
// all of them. Objects are named as the UI records name their fields (so "playBtn",
// "continueBtn", "privacyOK"...), which is how the autoplay bot finds its buttons.
//
// Ownership: the scene owns everything built here; the returned handler is valid for the
// current call only (hold it as a Ref).
#pragma once

namespace rb {

class Scene;
class UiHandler;

struct UiLayout {
  // Builds the canvas in the current scene. Panels start as the first frame needs them: the
  // transition screen and the coin counter shown, everything else hidden until the UI start-up
  // and the level set-up show it.
  static UiHandler* Build(Scene& scene);

  static constexpr float kTransitionTime = 1.0f;
  static constexpr float kWaitTime = 0.5f;
  // Side of a pose-fight joint circle, in pixels.
  static constexpr float kCircleSize = 84.0f;
};

}  // namespace rb

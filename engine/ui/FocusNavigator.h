// Keyboard and gamepad focus over the UI: one focused selectable per scene, moved to the
// nearest reachable one in a direction, pressed by Confirm, and a back action that presses the
// topmost reachable cancel button or, failing that, tells onBack and asks for the pause.
//
// Reachable means a pointer pressing the element's centre (or, when something overlaps that,
// the middle of one of its sides) would press it: active, interactable, not covered by a popup
// or a blocker. A default selectable takes the focus when it comes up
// (its screen opened); when the focused one goes away the focus returns to the one focused
// before it, else to a reachable default, else to the nearest reachable element.
//
// While a joystick the devices steer can be reached (a fight is on), the directions steer it
// and the ring hides. The UI system owns one and calls Frame after the pointer events.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/Ui.h"

namespace rb {

class FocusNavigator {
 public:
  FocusNavigator();
  // `steered`: the joysticks the devices steer this frame.
  // True when Confirm opened a text field this frame (its Return must not end the edit at once).
  bool Frame(Scene& scene, const std::vector<Ref<Joystick>>& steered);

  Selectable* focused() const { return focus_.get(); }
  void SetFocus(Selectable* selectable);
  bool ringVisible() const { return visible_ && focus_ && !steering_; }
  void SetCapture(bool on, bool keepShortcuts = false) {
    capture_ = on;
    keepShortcuts_ = keepShortcuts;
  }
  bool capture() const { return capture_; }
  // The window's shortcuts are the game's input now.
  bool shortcutsCaptured() const { return capture_ && !keepShortcuts_; }
  // A default came up; it takes the focus once it can be reached.
  void DefaultShown(Selectable& selectable);

  // The topmost object a press at the point reaches (its selectable's or joystick's object), or
  // null. Allocates nothing once the scratch lists have grown.
  GameObject* PressTargetAt(Scene& scene, Vector2 point);
  bool Reachable(Scene& scene, Component& c);

  // The pause action went down and no cancel button took it.
  std::function<void()> onPause;
  // The back action (or a gamepad's Back button) went down and no cancel button took it; heard
  // before onPause when one key does both.
  std::function<void()> onBack;

  enum class Direction { Up, Down, Left, Right };
  // The reachable selectable nearest to `from` in the direction, or null.
  Selectable* Nearest(Scene& scene, const Selectable& from, Direction direction);

 private:
  void Collect(Scene& scene);
  Selectable* Fallback(Scene& scene, Vector2 near);
  bool Valid(Scene& scene, Selectable* s);

  Ref<Selectable> focus_;
  std::vector<Ref<Selectable>> history_;
  std::vector<Ref<Selectable>> pending_;
  std::vector<Selectable*> candidates_;
  std::vector<Selectable*> all_;
  std::vector<Canvas*> canvases_, walked_;
  int idleFrames_ = 1 << 20;  // the first frame looks at once
  bool visible_ = false;
  bool steering_ = false;
  bool capture_ = false;
  bool keepShortcuts_ = false;
  bool stickOut_ = false;
  // A direction held down steps again after a pause, then at a steady pace.
  std::optional<Direction> heldDirection_;
  double nextRepeat_ = 0.0;
  Vector2 lastFocusCentre_;
};

}  // namespace rb

// The pose fight's drag controller (a scene singleton): turns the pointer's movement into a
// world position on a plane facing the camera at the grabbed effector's depth, clamps it to the
// level's drag box and moves the drag proxy there; the grabbed effector follows the proxy
// (AssociateCollider) until the pointer is released.
//
// Drag phase `clicked`: -1 idle, 1 a circle has just been pressed, 0 a drag is running.
#pragma once

#include <optional>

#include "game/core/Singleton.h"
#include "platform/Engine.h"
#include "platform/Math.h"

namespace rb {

class Draging : public Singleton<Draging> {
 public:
  static inline int clicked = -1;
  // A gamepad or the keys holding a circle (PadPoseControl): the screen point that stands in
  // for the pointer while set, and a release asked for, taken at the next update.
  static inline std::optional<Vector2> padPointer;
  static inline bool padReleased = false;
  static void ResetClassWide() {  // as the run starts (tests only)
    clicked = -1;
    padPointer.reset();
    padReleased = false;
  }

  Vector3 screenPoint;
  Vector3 offset;
  Vector3 cursorPoint;
  Vector3 cursorPosition;
  bool selected = false;
  Ref<GameObject> thisseleted;
  // The drag proxy: a plain movable object in the scene.
  Ref<GameObject> controlGlob;
  Ref<Transform> curHoldControl;
  // When true the box clamp is skipped.
  bool test = false;
  // The drag box: each coordinate below xMin's takes xMin's; otherwise one above xMax's takes
  // xMax's. A box whose xMin exceeds its xMax on an axis pins that coordinate.
  Vector3 xMin;
  Vector3 xMax;

  static Vector3 Clamp(Vector3 c, Vector3 lower, Vector3 upper);

  void Update() override;

 private:
  static Vector2 PointerPosition();
  static bool PointerReleased();
};

}  // namespace rb

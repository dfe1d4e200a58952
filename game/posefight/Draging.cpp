/*
 * Carries a held effector with the pointer by way of controlGlob, which the effector's
 * AssociateCollider follows. The field clicked is the state: 1 asks for a grab, 0 means holding
 * and -1 means idle. Update handles grab, movement and release in that order.
 */
#include "game/posefight/Draging.h"

#include "game/posefight/AssociateCollider.h"
#include "platform/Camera.h"
#include "platform/Input.h"

namespace rb {

namespace {

float ClampOne(float c, float lower, float upper) {
  if (c < lower) return lower;
  if (c > upper) return upper;
  return c;
}

}  // namespace

Vector3 Draging::Clamp(Vector3 c, Vector3 lower, Vector3 upper) {
  return {ClampOne(c.x, lower.x, upper.x), ClampOne(c.y, lower.y, upper.y), ClampOne(c.z, lower.z, upper.z)};
}

// The primary pointer: the pad's stand-in while it holds a circle, else the first touch while
// there is one, else the mouse.
Vector2 Draging::PointerPosition() {
  if (padPointer) return *padPointer;
  return Input::touchCount() > 0 ? Input::GetTouch(0).position : Input::mousePosition();
}

// The pad's release is used up by this call, which also drops padPointer, so ask once per frame
// and only after reading the position.
bool Draging::PointerReleased() {
  if (padPointer) {
    if (!padReleased) return false;
    padReleased = false;
    padPointer.reset();
    return true;
  }
  if (Input::GetMouseButtonUp(0)) return true;
  if (Input::touchCount() == 0) return false;
  const TouchPhase phase = Input::GetTouch(0).phase;
  return phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
}

void Draging::Update() {
  if (clicked == -1) return;
  Camera* cam = Camera::main();
  if (clicked == 1) {
    clicked = 0;
    thisseleted = curHoldControl ? &curHoldControl->gameObject() : nullptr;
    if (curHoldControl && cam) {
      const Vector3 effector = curHoldControl->position();
      screenPoint = cam->WorldToScreenPoint(effector);
      const Vector2 p = PointerPosition();
      // Remembers the gap between effector and pointer at the effector's depth, so the grab causes
      // no jump. With the effector at x 2.0 and the pointer at 1.7, the offset of 0.3 is added
      // back on each move.
      offset = effector - cam->ScreenToWorldPoint({p.x, p.y, screenPoint.z});
    }
    selected = true;
    if (thisseleted)
      if (auto* a = thisseleted->GetComponent<AssociateCollider>())
        a->Setthis(true, controlGlob ? &controlGlob->transform() : nullptr);
  }
  if (selected) {
    const Vector2 p = PointerPosition();
    cursorPoint = {p.x, p.y, screenPoint.z};
    if (cam) {
      cursorPosition = cam->ScreenToWorldPoint(cursorPoint) + offset;
      // The limits apply to the final world position, offset included; test switches them off.
      if (!test) cursorPosition = Clamp(cursorPosition, xMin, xMax);
    }
    if (controlGlob) controlGlob->transform().SetPosition(cursorPosition);
  }
  // Checked in the grab frame too, so a press and release within one frame still lets go of the
  // effector.
  if (PointerReleased()) {
    clicked = -1;
    if (selected && thisseleted)
      if (auto* a = thisseleted->GetComponent<AssociateCollider>()) a->Setthis(false, nullptr);
    selected = false;
    thisseleted.Reset();
  }
}

}  // namespace rb

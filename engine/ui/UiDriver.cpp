/*
 * Turns requests such as clicking a named button or holding a joystick into events queued on an
 * InputState. A click looks the button up in the current scene, checks that it is interactable and
 * that a raycast at its centre hits it, then queues the pointer events. Joystick holds keep one
 * touch down across calls until ReleaseJoystick ends it.
 */
#include "engine/ui/UiDriver.h"

namespace rb {

namespace {

Vector2 CentreOf(Component& c) {
  RectTransform* rt = c.GetComponent<RectTransform>();
  return rt ? rt->screenRect().center() : Vector2{c.transform().position().x, c.transform().position().y};
}

bool Reachable(Button& b) { return EventSystem::Raycast(CentreOf(b)) == &b.gameObject(); }

}  // namespace

Button* UiDriver::FindButton(std::string_view objectName) {
  if (!Scene::HasCurrent()) return nullptr;
  Button* fallback = nullptr;
  for (Button* b : Scene::Current().FindObjectsOfType<Button>()) {
    if (b->gameObject().name != objectName) continue;
    if (b->IsInteractable() && Reachable(*b)) return b;
    // The first match is kept so that ClickButton can tell NotInteractable or Covered from
    // NotFound.
    if (!fallback) fallback = b;
  }
  return fallback;
}

UiDriver::Result UiDriver::ClickButton(std::string_view objectName) {
  Button* b = FindButton(objectName);
  if (!b) return Result::NotFound;
  if (!b->IsInteractable()) return Result::NotInteractable;
  if (!Reachable(*b)) return Result::Covered;
  ClickAt(CentreOf(*b));
  return Result::Queued;
}

void UiDriver::ClickAt(Vector2 screenPoint) {
  // The move goes first so that the press lands on the point.
  input_.MovePointer(screenPoint);
  input_.PressPointer(0);
  input_.ReleasePointer(0);
}

void UiDriver::HoldJoystick(Joystick& joystick, Vector2 direction) {
  RectTransform* rt = joystick.GetComponent<RectTransform>();
  if (!rt) return;
  const Rect r = rt->screenRect();
  const Vector2 at = r.center() + direction * (std::min(r.width, r.height) * 0.5f);
  // Only the first call puts the finger down, at the centre; later ones just move it.
  if (!holding_) {
    input_.BeginTouch(kJoystickFinger, r.center());
    holding_ = true;
  }
  input_.MoveTouch(kJoystickFinger, at);
}

void UiDriver::ReleaseJoystick() {
  if (!holding_) return;
  input_.EndTouch(kJoystickFinger);
  holding_ = false;
}

}  // namespace rb

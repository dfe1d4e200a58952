/*
 * Each update gives the grab listener to circle buttons that have none, then either steps the
 * focus between circles or steers the held one. Grab and Release call the circle's own pointer
 * hooks and pass the screen point and the release request through Draging's static fields. A held
 * circle that goes away empties held_, so the padPointer left behind is what tells Update to
 * finish the release.
 */
#include "game/posefight/PadPoseControl.h"

#include <vector>

#include "game/posefight/Draging.h"
#include "game/posefight/ScreenGoFollow.h"
#include "game/ui/UiHandler.h"
#include "platform/Input.h"
#include "platform/Ui.h"

namespace rb {

namespace {

// The circles on screen now, in pool order; runs every frame, so it refills the caller's list.
void ShownCircles(PooledList<ScreenGoFollow*>& out) {
  out.clear();
  if (UiHandler* ui = UiHandler::Instance())
    for (const Ref<ScreenGoFollow>& c : ui->sPOutlines)
      if (c && c->isActiveAndEnabled()) out.push_back(c.get());
}

Vector2 CentreOf(const ScreenGoFollow& c) {
  auto* rt = c.GetComponent<RectTransform>();
  return rt ? rt->screenRect().center() : Vector2{c.transform().position().x, c.transform().position().y};
}

}  // namespace

void PadPoseControl::WireCircles() {
  ShownCircles(circles_);
  for (ScreenGoFollow* circle : circles_) {
    Button* button = circle->GetComponent<Button>();
    // A button that already has a listener is left alone, so calling this every frame does not
    // stack up grabs.
    if (!button || button->onClick.listenerCount() > 0) continue;
    Ref<ScreenGoFollow> ref(circle);
    button->onClick.AddListener([this, ref] {
      // A pointer's tap on a circle has dragged it already; only a key or button grabs here.
      if (Input::GetMouseButtonUp(0) || Input::touchCount() > 0) return;
      if (ScreenGoFollow* c = ref.get()) Grab(*c);
    });
  }
}

bool PadPoseControl::Grab(ScreenGoFollow& circle) {
  // isCircleInHold also covers a circle held by a pointer: OnPointerDown would return at once
  // then, yet this would record a hold.
  if (held_ || ScreenGoFollow::isCircleInHold) return false;
  cursor_ = CentreOf(circle);
  Draging::padPointer = cursor_;
  Draging::padReleased = false;
  circle.OnPointerDown(PointerEvent{});
  held_ = &circle;
  armed_ = false;
  // The keys and buttons steer the held circle alone until it is let go.
  EventSystem::SetInputCapture(true, true);
  return true;
}

void PadPoseControl::Release() {
  // Read before held_ is reset, because the circle still needs its OnPointerUp; null when the
  // circle has gone away.
  ScreenGoFollow* circle = held_.get();
  if (!held_ && !Draging::padPointer) return;
  held_.Reset();
  if (Draging::padPointer) Draging::padReleased = true;
  if (circle) circle->OnPointerUp(PointerEvent{});
  EventSystem::SetInputCapture(false);
}

void PadPoseControl::StepFocus(int by) {
  ShownCircles(circles_);
  const PooledList<ScreenGoFollow*>& circles = circles_;
  if (circles.empty()) return;
  GameObject* focused = EventSystem::focusedGameObject();
  int at = -1;
  for (std::size_t i = 0; i < circles.size(); ++i)
    if (&circles[i]->gameObject() == focused) at = static_cast<int>(i);
  const int n = static_cast<int>(circles.size());
  // With no circle focused, a forward step takes the first and a backward step the last. Otherwise
  // the index wraps: with 11 circles, -1 from 0 gives (-1 % 11 + 11) % 11 = 10.
  const int next = at < 0 ? (by > 0 ? 0 : n - 1) : ((at + by) % n + n) % n;
  EventSystem::SetFocus(&circles[static_cast<std::size_t>(next)]->gameObject());
}

void PadPoseControl::Update() {
  WireCircles();
  if (!held_) {
    if (Draging::padPointer) Release();  // the circle went away while held
    if (Input::GetKeyDown(Key::Tab) || Input::GetGamepadButtonDown(GamepadButton::RightShoulder)) StepFocus(1);
    if (Input::GetGamepadButtonDown(GamepadButton::LeftShoulder)) StepFocus(-1);
    return;
  }
  if (!held_->isActiveAndEnabled()) {
    Release();
    return;
  }
  // The first update after a grab only arms, since the Confirm press that grabbed may still read
  // as down and would let go at once.
  if (!armed_) {
    armed_ = true;
    return;
  }
  if (InputBindings::GetActionDown(InputAction::Confirm) || InputBindings::GetActionDown(InputAction::Back)) {
    Release();
    return;
  }
  Vector2 v = Input::gamepadLeftStick();
  v.x += static_cast<float>(InputBindings::GetAction(InputAction::MoveRight) -
                            InputBindings::GetAction(InputAction::MoveLeft));
  v.y += static_cast<float>(InputBindings::GetAction(InputAction::MoveUp) -
                            InputBindings::GetAction(InputAction::MoveDown));
  // Only a vector longer than 1 is shortened, so a light tilt stays slow while stick and keys
  // together cannot exceed full speed.
  if (v.Magnitude() > 1.0f) v = v.Normalized();
  const float h = static_cast<float>(Screen::height());
  // Scaling by height keeps the pace equal across resolutions: on a screen 1000 pixels high, full
  // tilt covers 800 pixels a second.
  cursor_ += v * (kSpeed * h * static_cast<float>(Time::unscaledDeltaTime));
  cursor_ = {Mathf::Clamp(cursor_.x, 0.0f, static_cast<float>(Screen::width()) - 1.0f),
             Mathf::Clamp(cursor_.y, 0.0f, h - 1.0f)};
  Draging::padPointer = cursor_;
}

}  // namespace rb

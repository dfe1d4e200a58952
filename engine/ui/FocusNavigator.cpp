#include "engine/ui/FocusNavigator.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/UiSystem.h"
#include "engine/ui/UiWalk.h"
#include "platform/Input.h"

namespace rb {

namespace {

constexpr std::size_t kHistory = 16;
// A stick pushed this far counts as one step of the focus; it must come back in before the next.
constexpr float kStickStep = 0.5f;
// Held keys and a held stick repeat as menus do: the first repeat after a pause long enough that
// a tap never repeats, then a few steps a second (real seconds: menus move while paused).
constexpr double kRepeatDelay = 0.4;
constexpr double kRepeatInterval = 0.12;
constexpr int kIdleLook = 10;  // frames

Rect ScreenRectOf(const Component& c) {
  auto* rt = c.GetComponent<RectTransform>();
  return rt ? rt->screenRect() : Rect{};
}

bool TypingInField() {
  GameObject* sel = EventSystem::currentSelectedGameObject();
  InputField* field = sel ? sel->GetComponent<InputField>() : nullptr;
  return field && field->isFocused();
}

}  // namespace

GameObject* FocusNavigator::PressTargetAt(Scene& scene, Vector2 point) {
  GameObject* top = nullptr;
  UiRootCanvases(scene, canvases_);
  for (Canvas* canvas : canvases_) {
    // The visitor holds two pointers, so it fits the function wrapper without a heap block.
    UiWalkCanvas(*canvas, [top = &top, point = &point](GameObject& g, const Rect& r, const UiClip& clip) {
      if (!r.Contains(*point) || !clip.Contains(*point)) return;
      // The owned list, not GetComponents: this runs every frame of a fight and must not allocate.
      for (const auto& owned : g.components())
        if (auto* graphic = dynamic_cast<Graphic*>(owned.get());
            graphic && graphic->enabled() && graphic->raycastTarget)
          *top = &g;
    });
  }
  for (Transform* t = top ? &top->transform() : nullptr; t; t = t->parent()) {
    GameObject& g = t->gameObject();
    for (const auto& owned : g.components())
      if (auto* s = dynamic_cast<Selectable*>(owned.get()); s && s->enabled()) return &g;
    for (const auto& owned : g.components())
      if (auto* j = dynamic_cast<Joystick*>(owned.get()); j && j->enabled()) return &g;
  }
  return nullptr;
}

bool FocusNavigator::Reachable(Scene& scene, Component& c) {
  if (!c.isActiveAndEnabled()) return false;
  const Rect r = ScreenRectOf(c);
  if (r.empty()) return false;
  // The centre first; an element partly under another (overlapping circles) counts while a
  // pointer could still press it on one of its sides.
  const Vector2 centre = r.center();
  const Vector2 points[] = {centre,
                            {centre.x - r.width * 0.35f, centre.y},
                            {centre.x + r.width * 0.35f, centre.y},
                            {centre.x, centre.y - r.height * 0.35f},
                            {centre.x, centre.y + r.height * 0.35f}};
  for (const Vector2& p : points) {
    if (p.x < 0 || p.y < 0 || p.x >= static_cast<float>(Screen::width()) || p.y >= static_cast<float>(Screen::height()))
      continue;
    if (PressTargetAt(scene, p) == &c.gameObject()) return true;
  }
  return false;
}

bool FocusNavigator::Valid(Scene& scene, Selectable* s) { return s && s->IsInteractable() && Reachable(scene, *s); }

// The history is full from the first presses of a level on: it never grows after.
FocusNavigator::FocusNavigator() {
  history_.reserve(kHistory + 1);
  pending_.reserve(kHistory);
}

void FocusNavigator::SetFocus(Selectable* selectable) {
  if (selectable == focus_.get()) return;
  if (focus_) {
    std::erase_if(history_, [&](const Ref<Selectable>& r) { return !r || r.get() == focus_.get(); });
    history_.emplace_back(focus_.get());
    if (history_.size() > kHistory) history_.erase(history_.begin());
  }
  focus_ = selectable;
  if (selectable) lastFocusCentre_ = ScreenRectOf(*selectable).center();
}

void FocusNavigator::DefaultShown(Selectable& selectable) {
  std::erase_if(pending_, [&](const Ref<Selectable>& r) { return !r || r.get() == &selectable; });
  pending_.emplace_back(&selectable);
}

void FocusNavigator::Collect(Scene& scene) {
  candidates_.clear();
  std::vector<Selectable*>& all = all_;
  all.clear();
  UiRootCanvases(scene, canvases_);
  walked_ = canvases_;  // Reachable reuses the list
  for (Canvas* canvas : walked_)
    UiWalkCanvas(*canvas, [list = &all](GameObject& g, const Rect&, const UiClip&) {
      g.ForEachComponent<Selectable>([list](Selectable* s) {
        if (s->IsInteractable()) list->push_back(s);
      });
    });
  for (Selectable* s : all)
    if (Reachable(scene, *s)) candidates_.push_back(s);
}

Selectable* FocusNavigator::Fallback(Scene& scene, Vector2 near) {
  for (auto it = history_.rbegin(); it != history_.rend(); ++it)
    if (Valid(scene, it->get())) return it->get();
  Collect(scene);
  // The topmost default (drawn last), else the element nearest to where the focus was.
  for (auto it = candidates_.rbegin(); it != candidates_.rend(); ++it)
    if ((*it)->defaultFocus) return *it;
  Selectable* best = nullptr;
  float bestDistance = INFINITY;
  for (Selectable* s : candidates_) {
    if (!s->fallbackFocus) continue;
    const float d = (ScreenRectOf(*s).center() - near).SqrMagnitude();
    if (d < bestDistance) bestDistance = d, best = s;
  }
  return best;
}

Selectable* FocusNavigator::Nearest(Scene& scene, const Selectable& from, Direction direction) {
  Collect(scene);
  const Vector2 origin = ScreenRectOf(from).center();
  Selectable* best = nullptr;
  float bestScore = INFINITY;
  for (Selectable* s : candidates_) {
    if (s == &from) continue;
    const Vector2 d = ScreenRectOf(*s).center() - origin;
    float along = 0, across = 0;
    switch (direction) {
      case Direction::Up:
        along = d.y, across = d.x;
        break;
      case Direction::Down:
        along = -d.y, across = d.x;
        break;
      case Direction::Right:
        along = d.x, across = d.y;
        break;
      case Direction::Left:
        along = -d.x, across = d.y;
        break;
    }
    // Ahead within about 63 degrees of the direction: farther to the side is another direction.
    if (along < 1.0f || std::fabs(across) > 2.0f * along) continue;
    // Sideways distance counts double, so the button straight ahead wins over a nearer diagonal.
    const float score = along + 2.0f * std::fabs(across);
    if (score < bestScore) bestScore = score, best = s;
  }
  return best;
}

bool FocusNavigator::Frame(Scene& scene, const std::vector<Ref<Joystick>>& steered) {
  if (Input::mouseDelta().SqrMagnitude() > 0.0f || Input::GetMouseButtonDown(0) || Input::touchCount() > 0)
    visible_ = false;

  steering_ = false;
  for (const Ref<Joystick>& j : steered)
    if (Joystick* stick = j.get(); stick && stick->keyboardFallback && Reachable(scene, *stick)) {
      steering_ = true;
      break;
    }

  // A screen that came up puts the focus on its default as soon as that can be pressed.
  std::erase_if(pending_, [](const Ref<Selectable>& r) { return !r || !r->isActiveAndEnabled(); });
  for (auto it = pending_.rbegin(); it != pending_.rend(); ++it)
    if (Valid(scene, it->get())) {
      SetFocus(it->get());
      pending_.clear();
      break;
    }
  // Nothing focused (the first screen, or the last one went away): look for something now and
  // then, not every frame, as a look walks the whole UI.
  if (!focus_ && ++idleFrames_ >= kIdleLook) {
    idleFrames_ = 0;
    SetFocus(Fallback(scene, lastFocusCentre_));
  }
  // While the game holds the keys (a rebinding, a held pose circle) the focus stays put even if
  // the element is dragged under another for a moment.
  if (focus_ && !capture_) {
    if (!Valid(scene, focus_.get())) {
      Selectable* next = Fallback(scene, lastFocusCentre_);
      focus_.Reset();  // the lost one stays out of the history
      SetFocus(next);
    } else {
      lastFocusCentre_ = ScreenRectOf(*focus_).center();
    }
  }

  if (capture_ || TypingInField()) return false;

  std::optional<Direction> dir;
  if (InputBindings::GetActionDown(InputAction::MoveUp)) dir = Direction::Up;
  if (InputBindings::GetActionDown(InputAction::MoveDown)) dir = Direction::Down;
  if (InputBindings::GetActionDown(InputAction::MoveLeft)) dir = Direction::Left;
  if (InputBindings::GetActionDown(InputAction::MoveRight)) dir = Direction::Right;
  const Vector2 stick = Input::gamepadLeftStick();
  const bool out = stick.Magnitude() > kStickStep;
  if (out && !stickOut_) {
    if (std::fabs(stick.x) > std::fabs(stick.y))
      dir = stick.x > 0 ? Direction::Right : Direction::Left;
    else
      dir = stick.y > 0 ? Direction::Up : Direction::Down;
  }
  stickOut_ = out;

  std::optional<Direction> held;
  if (InputBindings::GetAction(InputAction::MoveUp)) held = Direction::Up;
  if (InputBindings::GetAction(InputAction::MoveDown)) held = Direction::Down;
  if (InputBindings::GetAction(InputAction::MoveLeft)) held = Direction::Left;
  if (InputBindings::GetAction(InputAction::MoveRight)) held = Direction::Right;
  if (out) {
    if (std::fabs(stick.x) > std::fabs(stick.y))
      held = stick.x > 0 ? Direction::Right : Direction::Left;
    else
      held = stick.y > 0 ? Direction::Up : Direction::Down;
  }
  const double now = Time::unscaledTime;
  if (dir) {
    heldDirection_ = dir;
    nextRepeat_ = now + kRepeatDelay;
  } else if (held && held == heldDirection_) {
    if (now >= nextRepeat_) {
      dir = held;
      nextRepeat_ = now + kRepeatInterval;
    }
  } else {
    heldDirection_.reset();
  }

  bool fieldOpened = false;
  if (!steering_) {
    if (dir) {
      if (!focus_)
        SetFocus(Fallback(scene, lastFocusCentre_));
      else if (visible_)  // the first step only shows where the focus is
        if (Selectable* next = Nearest(scene, *focus_, *dir)) SetFocus(next);
      visible_ = true;
    }
    if (InputBindings::GetActionDown(InputAction::Confirm)) {
      if (!focus_) SetFocus(Fallback(scene, lastFocusCentre_));
      if (Selectable* s = focus_.get()) {
        visible_ = true;
        if (auto* button = dynamic_cast<Button*>(s)) {
          button->Press();
        } else if (auto* field = dynamic_cast<InputField*>(s)) {
          EventSystem::SetSelectedGameObject(&field->gameObject());
          field->ActivateInputField();
          fieldOpened = true;
        }
      }
    }
  }

  bool consumed = false;
  // A gamepad's Back button is a back action whatever the bindings say.
  const bool back = InputBindings::GetActionDown(InputAction::Back) || Input::GetGamepadButtonDown(GamepadButton::Back);
  if (back) {
    Collect(scene);
    for (auto it = candidates_.rbegin(); it != candidates_.rend(); ++it)
      if (auto* button = dynamic_cast<Button*>(*it); button && button->cancelButton) {
        button->Press();
        consumed = true;
        break;
      }
    if (!consumed && onBack) onBack();
  }
  if (!consumed && InputBindings::GetActionDown(InputAction::Pause) && onPause) onPause();
  return fieldOpened;
}

// ---------------------------------------------------------------------------------------------
// platform/Ui.h: the focus

namespace {
FocusNavigator* CurrentNavigator() {
  if (!Scene::HasCurrent()) return nullptr;
  UiSystem* ui = UiSystem::Find(Scene::Current());
  return ui ? &ui->focus() : nullptr;
}
}  // namespace

GameObject* EventSystem::focusedGameObject() {
  FocusNavigator* nav = CurrentNavigator();
  Selectable* s = nav ? nav->focused() : nullptr;
  return s ? &s->gameObject() : nullptr;
}

void EventSystem::SetFocus(GameObject* object) {
  FocusNavigator* nav = CurrentNavigator();
  if (!nav) return;
  nav->SetFocus(object ? object->GetComponent<Selectable>() : nullptr);
}

bool EventSystem::focusRingVisible() {
  FocusNavigator* nav = CurrentNavigator();
  return nav && nav->ringVisible();
}

void EventSystem::SetInputCapture(bool on, bool keepShortcuts) {
  if (FocusNavigator* nav = CurrentNavigator()) nav->SetCapture(on, keepShortcuts);
}

void Selectable::OnEnable() {
  if (!defaultFocus) return;
  if (UiSystem* ui = UiSystem::Find(gameObject().scene())) ui->focus().DefaultShown(*this);
}

}  // namespace rb

#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/scene/FrameLoop.h"
#include "engine/scene/SceneImpl.h"
#include "engine/ui/UiWalk.h"

namespace rb {

namespace {

Ref<GameObject> selected;

std::vector<std::pair<const Scene*, UiSystem*>>& Registry() {
  static std::vector<std::pair<const Scene*, UiSystem*>> systems;
  return systems;
}

struct PressTarget {
  GameObject* object = nullptr;
  Selectable* selectable = nullptr;
  Joystick* joystick = nullptr;
};

bool IsGameComponent(Component* c) {
  return c->enabled() && !dynamic_cast<UiBehaviour*>(c) && !dynamic_cast<Transform*>(c);
}

PressTarget Resolve(GameObject* hit) {
  if (!hit) return {};
  for (Transform* t = &hit->transform(); t; t = t->parent()) {
    GameObject& g = t->gameObject();
    Selectable* selectable = nullptr;
    g.ForEachComponent<Selectable>([&](Selectable* s) {
      if (!selectable && s->enabled()) selectable = s;
    });
    if (selectable) return {&g, selectable, nullptr};
    Joystick* joystick = nullptr;
    g.ForEachComponent<Joystick>([&](Joystick* j) {
      if (!joystick && j->enabled()) joystick = j;
    });
    if (joystick) return {&g, nullptr, joystick};
  }
  for (Transform* t = &hit->transform(); t; t = t->parent()) {
    GameObject& g = t->gameObject();
    bool game = false;
    g.ForEachComponent<Component>([&](Component* c) { game = game || IsGameComponent(c); });
    if (game) return {&g, nullptr, nullptr};
  }
  return {};
}

// Every raycast target under the point, topmost last, into a list the caller keeps (cleared
// first): hit tests run for every pointer event, so they reuse their lists.
void RaycastInto(Vector2 screenPoint, std::vector<RaycastResult>& out) {
  out.clear();
  if (!Scene::HasCurrent()) return;
  static std::vector<Canvas*> canvases;
  UiRootCanvases(Scene::Current(), canvases);
  struct Walk {
    Vector2 point;
    std::vector<RaycastResult>* out;
    int depth = 0;
  } walk{screenPoint, &out};
  Walk* w = &walk;  // one pointer keeps the visitor inside std::function's own storage
  for (Canvas* canvas : canvases) {
    UiWalkCanvas(*canvas, [w](GameObject& g, const Rect& r, const UiClip& clip) {
      g.ForEachComponent<Graphic>([&](Graphic* graphic) {
        ++w->depth;
        if (graphic->enabled() && graphic->raycastTarget && r.Contains(w->point) && clip.Contains(w->point))
          w->out->push_back({&g, graphic, w->depth});
      });
    });
  }
}

GameObject* TopHit(Vector2 position) {
  static std::vector<RaycastResult> hits;
  RaycastInto(position, hits);
  return hits.empty() ? nullptr : hits.back().gameObject;
}

// Every component of the object gets the hook; one may destroy or deactivate another meanwhile.
// The lists are kept per depth (a hook may set off another delivery), so a
// press allocates nothing once the first presses have run.
void Deliver(GameObject& target, bool down, const PointerEvent& ev) {
  static std::array<std::vector<Ref<Component>>, 4> kept;
  static std::size_t depth = 0;
  std::vector<Ref<Component>> own;
  std::vector<Ref<Component>>& list = depth < kept.size() ? kept[depth] : own;
  list.clear();
  target.ForEachComponent<Component>([&](Component* c) { list.emplace_back(c); });
  struct Nest {
    ~Nest() { list->clear(), --depth; }
    std::vector<Ref<Component>>* list;
  } nest{&list};
  ++depth;
  for (auto& ref : list) {
    Component* c = ref.get();
    if (!c || !c->isActiveAndEnabled()) continue;
    if (down)
      c->OnPointerDown(ev);
    else
      c->OnPointerUp(ev);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// platform/Ui.h: the event system's queries

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screenPoint) {
  std::vector<RaycastResult> out;
  RaycastInto(screenPoint, out);
  std::reverse(out.begin(), out.end());
  return out;
}

GameObject* EventSystem::Raycast(Vector2 screenPoint) { return Resolve(TopHit(screenPoint)).object; }

bool EventSystem::IsPointerOverUI() {
  const Vector2 p = Input::touchCount() > 0 ? Input::GetTouch(0).position : Input::mousePosition();
  static std::vector<RaycastResult> hits;
  RaycastInto(p, hits);
  return !hits.empty();
}

GameObject* EventSystem::currentSelectedGameObject() { return selected.get(); }

void EventSystem::SetSelectedGameObject(GameObject* object) {
  GameObject* old = selected.get();
  if (old == object) return;
  selected = object;
  if (old)
    if (InputField* f = old->GetComponent<InputField>(); f && f->isFocused()) f->DeactivateInputField();
}

// ---------------------------------------------------------------------------------------------
// UiSystem

UiSystem::UiSystem() {
  input_.Install();
  pointers_.reserve(10);
}

std::vector<std::pair<int, UiSystem::Pointer>>::iterator UiSystem::FindPointer(int id) {
  auto it = std::lower_bound(pointers_.begin(), pointers_.end(), id,
                             [](const auto& entry, int key) { return entry.first < key; });
  return it != pointers_.end() && it->first == id ? it : pointers_.end();
}

UiSystem::~UiSystem() {
  *alive_ = false;
  selected.Reset();
  std::erase_if(Registry(), [this](const auto& entry) { return entry.second == this; });
}

void UiSystem::Attach(FrameLoop& loop) {
  loop.AddHook(FrameLoop::Phase::Input, [this, alive = alive_] {
    if (*alive) Frame();
  });
  scene_ = &loop.scene();
  Registry().push_back({scene_, this});
  // Joysticks enabled before the system existed are listed now.
  for (Component* c : loop.scene().impl().components)
    if (auto* j = dynamic_cast<Joystick*>(c); j && j->alive() && j->isActiveAndEnabled()) AddJoystick(*j);
}

UiSystem* UiSystem::Find(const Scene& scene) {
  for (auto& [s, ui] : Registry())
    if (s == &scene) return ui;
  return nullptr;
}

void UiSystem::AddJoystick(Joystick& joystick) {
  for (const Ref<Joystick>& j : joysticks_)
    if (j.get() == &joystick) return;
  joysticks_.emplace_back(&joystick);
}

void UiSystem::RemoveJoystick(Joystick& joystick) {
  std::erase_if(joysticks_, [&](const Ref<Joystick>& j) { return !j || j.get() == &joystick; });
}

void UiSystem::Frame() {
  input_.BeginFrame();
  ProcessEvents();
}

void UiSystem::ProcessEvents() {
  if (!Scene::HasCurrent()) return;
  constexpr int mouse = PointerEvent::kMousePointerId;
  static_assert(mouse == InputState::kMousePointer);
  // Each change where and when it happened: a press that leaves its target before the frame ends
  // still lands on what was under it when it went down.
  for (const InputState::PointerChange& c : input_.snapshot().pointerChanges) {
    switch (c.kind) {
      case InputState::PointerChange::Kind::Down:
        Press(c.pointer, c.position);
        break;
      case InputState::PointerChange::Kind::Move:
        Drag(c.pointer, c.position);
        break;
      case InputState::PointerChange::Kind::Up:
        Release(c.pointer, c.position, true);
        break;
      case InputState::PointerChange::Kind::Cancel:
        Release(c.pointer, c.position, false);
        break;
    }
  }

  // Pointers that went up unseen (another input state took over) let go without a click.
  if (FindPointer(mouse) != pointers_.end() && !Input::GetMouseButton(0)) Release(mouse, Input::mousePosition(), false);
  std::vector<int>& fingers = fingers_;
  fingers.clear();
  for (int i = 0; i < Input::touchCount(); ++i) fingers.push_back(Input::GetTouch(i).fingerId);
  std::vector<int>& lost = lost_;
  lost.clear();
  for (auto& [id, p] : pointers_)
    if (id != mouse && std::find(fingers.begin(), fingers.end(), id) == fingers.end()) lost.push_back(id);
  for (int id : lost) Release(id, {}, false);

  DriveJoysticks();
  const bool fieldOpened = focus_.Frame(Scene::Current(), joysticks_);
  if (!fieldOpened) Typing();
}

void UiSystem::Press(int id, Vector2 position) {
  if (FindPointer(id) != pointers_.end()) Release(id, position, false);
  GameObject* hit = TopHit(position);
  const PressTarget pt = Resolve(hit);

  // Focus follows presses: a press on a field focuses it, any other press ends the edit.
  InputField* field = dynamic_cast<InputField*>(pt.selectable);
  GameObject* current = EventSystem::currentSelectedGameObject();
  if (current && (!field || current != &field->gameObject())) EventSystem::SetSelectedGameObject(nullptr);
  if (field) field->ActivateInputField();

  Pointer p;
  p.target = pt.object;
  p.selectable = pt.selectable;
  p.pressPosition = position;
  if (pt.selectable && pt.selectable->IsInteractable()) {
    pt.selectable->SetPressed(true);
    focus_.SetFocus(pt.selectable);  // keys go on from what the pointer pressed last
  }
  // One pointer at a time holds a joystick; a second finger on it does not take it over.
  if (pt.joystick && !pt.joystick->dragging()) {
    p.joystick = pt.joystick;
    pt.joystick->DragTo(position);
  }
  auto at = std::lower_bound(pointers_.begin(), pointers_.end(), id,
                             [](const auto& entry, int key) { return entry.first < key; });
  pointers_.insert(at, {id, p});  // the press above let go of any pointer with this id
  if (pt.object) Deliver(*pt.object, true, PointerEvent{id, position, position, pt.object, hit});
}

void UiSystem::Drag(int id, Vector2 position) {
  auto it = FindPointer(id);
  if (it == pointers_.end()) return;
  if (Joystick* j = it->second.joystick.get(); j && j->isActiveAndEnabled()) j->DragTo(position);
}

void UiSystem::Release(int id, Vector2 position, bool mayClick) {
  auto it = FindPointer(id);
  if (it == pointers_.end()) return;
  const Pointer p = it->second;
  pointers_.erase(it);
  if (Joystick* j = p.joystick.get()) j->Release();
  if (Selectable* s = p.selectable.get()) s->SetPressed(false);
  GameObject* target = p.target.get();
  if (!target) return;
  GameObject* hit = mayClick ? TopHit(position) : nullptr;
  const bool overTarget = mayClick && Resolve(hit).object == target;
  Deliver(*target, false, PointerEvent{id, position, p.pressPosition, target, hit});
  if (!overTarget) return;
  if (auto* button = dynamic_cast<Button*>(p.selectable.get())) button->Press();
}

void UiSystem::DriveJoysticks() {
  Vector2 v;
  GameObject* sel = EventSystem::currentSelectedGameObject();
  InputField* field = sel ? sel->GetComponent<InputField>() : nullptr;
  if (!(field && field->isFocused())) {  // letters typed into a field do not steer
    // The move actions' keys and buttons (the arrows, W/A/S/D and the d-pad unless rebound).
    auto axis = [](InputAction plus, InputAction minus) {
      return static_cast<float>(InputBindings::GetAction(plus) - InputBindings::GetAction(minus));
    };
    v.x = axis(InputAction::MoveRight, InputAction::MoveLeft);
    v.y = axis(InputAction::MoveUp, InputAction::MoveDown);
  }
  if (Input::gamepadConnected()) v += Input::gamepadLeftStick();
  v = {Mathf::Clamp(v.x, -1.0f, 1.0f), Mathf::Clamp(v.y, -1.0f, 1.0f)};
  for (const Ref<Joystick>& ref : joysticks_)
    if (Joystick* j = ref.get(); j && j->keyboardFallback) j->SetFromDevices(v);
}

void UiSystem::Typing() {
  GameObject* sel = EventSystem::currentSelectedGameObject();
  InputField* field = sel ? sel->GetComponent<InputField>() : nullptr;
  if (!field || !field->isFocused()) return;
  if (!field->IsInteractable()) {
    field->DeactivateInputField();
    return;
  }
  field->Type(Input::inputString(), Input::GetKeyDown(Key::Backspace));
  if (Input::GetKeyDown(Key::Return) || Input::GetKeyDown(Key::KeypadEnter) || Input::GetKeyDown(Key::Escape))
    field->DeactivateInputField();
}

}  // namespace rb

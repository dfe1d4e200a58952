// platform/Input.h: the bindings in force, read against the frame's input snapshot.
#include <array>

#include "platform/Input.h"

namespace rb {

namespace {

std::array<ActionBinding, kInputActionCount> MakeDefaults() {
  std::array<ActionBinding, kInputActionCount> d{};
  auto set = [&](InputAction a, Key key, Key alt, std::optional<GamepadButton> button) {
    d[static_cast<std::size_t>(a)] = {key, alt, button};
  };
  set(InputAction::MoveUp, Key::Up, Key::W, GamepadButton::DpadUp);
  set(InputAction::MoveDown, Key::Down, Key::S, GamepadButton::DpadDown);
  set(InputAction::MoveLeft, Key::Left, Key::A, GamepadButton::DpadLeft);
  set(InputAction::MoveRight, Key::Right, Key::D, GamepadButton::DpadRight);
  set(InputAction::Confirm, Key::Return, Key::Space, GamepadButton::South);
  set(InputAction::Back, Key::Escape, Key::Backspace, GamepadButton::East);
  set(InputAction::Pause, Key::Escape, Key::P, GamepadButton::Start);
  set(InputAction::Screenshot, Key::F12, Key::None, std::nullopt);
  set(InputAction::Fullscreen, Key::F11, Key::None, std::nullopt);
  return d;
}

// Must stay above `bindings`: variables in one source file initialise in order of definition, and
// the line below copies this table.
const std::array<ActionBinding, kInputActionCount> kDefaults = MakeDefaults();
std::array<ActionBinding, kInputActionCount> bindings = kDefaults;

// An out-of-range action falls back to slot 0, which keeps every lookup within the array.
std::size_t Index(InputAction a) {
  const auto i = static_cast<std::size_t>(a);
  return i < bindings.size() ? i : 0;
}

}  // namespace

ActionBinding InputBindings::Get(InputAction action) { return bindings[Index(action)]; }

void InputBindings::Set(InputAction action, const ActionBinding& binding) {
  // Works on a copy so that each bad part is dropped alone: an out-of-range key becomes Key::None
  // while a valid alternative key and button are still stored.
  ActionBinding b = binding;
  if (b.button && static_cast<int>(*b.button) >= kGamepadButtonCount) b.button.reset();
  if (static_cast<int>(b.key) >= kKeyCount) b.key = Key::None;
  if (static_cast<int>(b.altKey) >= kKeyCount) b.altKey = Key::None;
  bindings[Index(action)] = b;
}

ActionBinding InputBindings::Default(InputAction action) { return kDefaults[Index(action)]; }

void InputBindings::ResetToDefaults() { bindings = kDefaults; }

// The action is held while at least one of its inputs is, so letting go of W keeps MoveUp on if Up
// is still down.
bool InputBindings::GetAction(InputAction action) {
  const ActionBinding& b = bindings[Index(action)];
  return (b.key != Key::None && Input::GetKey(b.key)) || (b.altKey != Key::None && Input::GetKey(b.altKey)) ||
         (b.button && Input::GetGamepadButton(*b.button));
}

// Edges are taken per input, not per action: pressing Up while W is held reports MoveUp going down
// again. By default Escape serves both Back and Pause, so one press raises both; FocusNavigator
// checks Back first and skips Pause when a cancel button took it.
bool InputBindings::GetActionDown(InputAction action) {
  const ActionBinding& b = bindings[Index(action)];
  return (b.key != Key::None && Input::GetKeyDown(b.key)) || (b.altKey != Key::None && Input::GetKeyDown(b.altKey)) ||
         (b.button && Input::GetGamepadButtonDown(*b.button));
}

}  // namespace rb

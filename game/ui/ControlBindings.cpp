/*
 * Keeps the live InputBindings and their stored copies in step. Load fills the live table from the
 * store, with defaults for missing or out-of-range values; the rebind calls change the live table
 * and save each action they touch. A key or button taken from another action is exchanged for the
 * old one, and the returned list tells the caller which slots of other actions changed. The name
 * functions turn actions, keys and buttons into text for display.
 */
#include "game/ui/ControlBindings.h"

#include <array>

#include "platform/Engine.h"
#include "platform/Store.h"

namespace rb {

namespace {

// Indexed by the InputAction value, so the order must follow the enum. These ids are part of the
// store keys: changing one orphans the bindings saved under it, whereas the display names below
// can change freely.
constexpr std::array<const char*, kInputActionCount> kActionIds{
    "MoveUp", "MoveDown", "MoveLeft", "MoveRight", "Confirm", "Back", "Pause", "Screenshot", "Fullscreen"};
constexpr std::array<const char*, kInputActionCount> kActionNames{
    "Move up", "Move down", "Move left", "Move right", "Confirm", "Back", "Pause", "Screenshot", "Fullscreen"};

std::size_t Index(InputAction a) { return static_cast<std::size_t>(a); }

// Any slot other than Key reads altKey, so Slot::Button must not be passed; RebindKey turns it
// away first.
Key KeyIn(const ActionBinding& b, ControlBindings::Slot slot) {
  return slot == ControlBindings::Slot::Key ? b.key : b.altKey;
}

void SetKeyIn(ActionBinding& b, ControlBindings::Slot slot, Key key) {
  (slot == ControlBindings::Slot::Key ? b.key : b.altKey) = key;
}

// A stored key code, or the default when it is missing or out of range.
Key StoredKey(std::string_view storeKey, Key fallback) {
  const int code = Store::Get().GetInt(storeKey, static_cast<int>(fallback));
  if (code < 0 || code >= kKeyCount) {
    Log::Error("Controls: stored key " + std::string(storeKey) + " is out of range; the default is kept.");
    return fallback;
  }
  return static_cast<Key>(code);
}

}  // namespace

const std::vector<InputAction>& ControlBindings::Actions() {
  // Built once, on first use. The casts rely on the actions being numbered from 0 without gaps.
  static const std::vector<InputAction> all = [] {
    std::vector<InputAction> v;
    for (int i = 0; i < kInputActionCount; ++i) v.push_back(static_cast<InputAction>(i));
    return v;
  }();
  return all;
}

std::string ControlBindings::StoreKey(InputAction action, Slot slot) {
  // MoveUp is stored under ControlKeyMoveUp, ControlAltKeyMoveUp and ControlButtonMoveUp.
  const char* kind = slot == Slot::Key ? "ControlKey" : slot == Slot::AltKey ? "ControlAltKey" : "ControlButton";
  return std::string(kind) + kActionIds[Index(action)];
}

// True for an action with itself, so the rebind loops skip the action being changed as well as the
// Back and Pause pair.
bool ControlBindings::MayShare(InputAction a, InputAction b) {
  const auto backOrPause = [](InputAction x) { return x == InputAction::Back || x == InputAction::Pause; };
  return a == b || (backOrPause(a) && backOrPause(b));
}

void ControlBindings::Load() {
  for (InputAction a : Actions()) {
    const ActionBinding d = InputBindings::Default(a);
    ActionBinding b;
    b.key = StoredKey(StoreKey(a, Slot::Key), d.key);
    b.altKey = StoredKey(StoreKey(a, Slot::AltKey), d.altKey);
    // -1 stands for no button. A stored -1 leaves the action without one, while a missing entry
    // takes the default.
    const int button = Store::Get().GetInt(StoreKey(a, Slot::Button), d.button ? static_cast<int>(*d.button) : -1);
    if (button >= 0 && button < kGamepadButtonCount) {
      b.button = static_cast<GamepadButton>(button);
    } else if (button != -1) {
      Log::Error("Controls: stored button " + StoreKey(a, Slot::Button) + " is out of range; the default is kept.");
      b.button = d.button;
    }
    InputBindings::Set(a, b);
  }
}

// Saves what the live table holds, so InputBindings::Set must come first.
void ControlBindings::Save(InputAction a) {
  const ActionBinding b = InputBindings::Get(a);
  Store& store = Store::Get();
  store.SetInt(StoreKey(a, Slot::Key), static_cast<int>(b.key));
  store.SetInt(StoreKey(a, Slot::AltKey), static_cast<int>(b.altKey));
  store.SetInt(StoreKey(a, Slot::Button), b.button ? static_cast<int>(*b.button) : -1);
}

// With MoveUp on W and Confirm on Return, binding MoveUp to Return gives W to Confirm and returns
// Confirm's key slot. An empty list means that the request was refused, that nothing changed, or
// that no other action held the key. A trade between the action's own two slots is not listed.
std::vector<ControlBindings::Moved> ControlBindings::RebindKey(InputAction action, Slot slot, Key key) {
  std::vector<Moved> moved;
  if (slot == Slot::Button || key == Key::None || static_cast<int>(key) >= kKeyCount) return moved;
  ActionBinding mine = InputBindings::Get(action);
  const Key old = KeyIn(mine, slot);
  if (old == key) return moved;
  // The action's other key slot holding it already: the two slots trade.
  const Slot otherSlot = slot == Slot::Key ? Slot::AltKey : Slot::Key;
  // With W as key and Up as alternative, choosing Up for the key slot leaves Up as key and W as
  // alternative, so no key is lost or doubled.
  if (KeyIn(mine, otherSlot) == key) SetKeyIn(mine, otherSlot, old);
  SetKeyIn(mine, slot, key);
  InputBindings::Set(action, mine);
  Save(action);
  for (InputAction other : Actions()) {
    if (MayShare(action, other)) continue;
    ActionBinding b = InputBindings::Get(other);
    bool changed = false;
    // Both slots are checked. Should both hold the key, the first takes the old key and the second
    // becomes None, since the action then already uses the old one.
    for (Slot s : {Slot::Key, Slot::AltKey})
      if (KeyIn(b, s) == key) {
        // It gets the old key unless it has that one already in its other slot.
        const Key give = b.Uses(old) ? Key::None : old;
        SetKeyIn(b, s, give);
        moved.push_back({other, s});
        changed = true;
      }
    // Set and saved once, after both slots are settled.
    if (changed) {
      InputBindings::Set(other, b);
      Save(other);
    }
  }
  return moved;
}

std::vector<ControlBindings::Moved> ControlBindings::RebindButton(InputAction action, GamepadButton button) {
  std::vector<Moved> moved;
  if (static_cast<int>(button) >= kGamepadButtonCount) return moved;
  ActionBinding mine = InputBindings::Get(action);
  // May be empty. An action that loses its button to one that had none is then left without a
  // button.
  const std::optional<GamepadButton> old = mine.button;
  if (old == button) return moved;
  mine.button = button;
  InputBindings::Set(action, mine);
  Save(action);
  for (InputAction other : Actions()) {
    if (MayShare(action, other)) continue;
    ActionBinding b = InputBindings::Get(other);
    // There is no early exit: Back and Pause may both hold the button, and each then receives the
    // old one.
    if (b.button != button) continue;
    b.button = old;
    InputBindings::Set(other, b);
    Save(other);
    moved.push_back({other, Slot::Button});
  }
  return moved;
}

void ControlBindings::ResetToDefaults() {
  InputBindings::ResetToDefaults();
  // Writes the defaults over the stored values, so the next Load does not bring the old bindings
  // back.
  for (InputAction a : Actions()) Save(a);
}

std::string ControlBindings::ActionName(InputAction action) { return kActionNames[Index(action)]; }

std::string ControlBindings::KeyName(Key key) {
  const int code = static_cast<int>(key);
  if (key == Key::None) return "-";
  // The ranges rely on consecutive key codes: the third letter gives 'A' + 2, which is C. Num0
  // lies outside the digit arithmetic, which starts at '1', and is named in the switch.
  if (code >= static_cast<int>(Key::A) && code <= static_cast<int>(Key::Z))
    return std::string(1, static_cast<char>('A' + code - static_cast<int>(Key::A)));
  if (code >= static_cast<int>(Key::Num1) && code <= static_cast<int>(Key::Num9))
    return std::string(1, static_cast<char>('1' + code - static_cast<int>(Key::Num1)));
  if (code >= static_cast<int>(Key::F1) && code <= static_cast<int>(Key::F12))
    return "F" + std::to_string(code - static_cast<int>(Key::F1) + 1);
  switch (key) {
    case Key::Num0:
      return "0";
    case Key::Return:
      return "Enter";
    case Key::Escape:
      return "Esc";
    case Key::Backspace:
      return "Backspace";
    case Key::Tab:
      return "Tab";
    case Key::Space:
      return "Space";
    case Key::Minus:
      return "-";
    case Key::Equals:
      return "=";
    case Key::Home:
      return "Home";
    case Key::End:
      return "End";
    case Key::PageUp:
      return "Page up";
    case Key::PageDown:
      return "Page down";
    case Key::Delete:
      return "Delete";
    case Key::Right:
      return "Right";
    case Key::Left:
      return "Left";
    case Key::Down:
      return "Down";
    case Key::Up:
      return "Up";
    case Key::KeypadEnter:
      return "Keypad enter";
    case Key::LeftControl:
      return "Left ctrl";
    case Key::LeftShift:
      return "Left shift";
    case Key::LeftAlt:
      return "Left alt";
    case Key::RightControl:
      return "Right ctrl";
    case Key::RightShift:
      return "Right shift";
    case Key::RightAlt:
      return "Right alt";
    default:
      // Keys without a name of their own still get a distinct label from their code.
      return "Key " + std::to_string(code);
  }
}

std::string ControlBindings::ButtonName(std::optional<GamepadButton> button) {
  if (!button) return "-";
  switch (*button) {
    case GamepadButton::South:
      return "A";
    case GamepadButton::East:
      return "B";
    case GamepadButton::West:
      return "X";
    case GamepadButton::North:
      return "Y";
    case GamepadButton::Back:
      return "Back";
    case GamepadButton::Start:
      return "Start";
    case GamepadButton::LeftShoulder:
      return "LB";
    case GamepadButton::RightShoulder:
      return "RB";
    case GamepadButton::DpadUp:
      return "D-pad up";
    case GamepadButton::DpadDown:
      return "D-pad down";
    case GamepadButton::DpadLeft:
      return "D-pad left";
    case GamepadButton::DpadRight:
      return "D-pad right";
  }
  // Reached only by a value that matches none of the cases; it reads the same as no button.
  return "-";
}

}  // namespace rb

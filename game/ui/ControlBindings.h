// The player's controls: the bindings of every action kept in the store (so they survive a
// restart) and applied to the platform's bindings, rebinding with conflicts resolved, reset to
// the defaults, and the names the controls panel shows.
//
// A binding has three slots: two keys and one gamepad button. Putting a key or button into a
// slot takes it away from every other slot that had it, which gets this slot's old one instead
// (a swap), so no action is ever left without what it had. Back and Pause sharing a key is no
// conflict: that key closes what is open and pauses when nothing is.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Input.h"

namespace rb {

class ControlBindings {
 public:
  enum class Slot { Key, AltKey, Button };

  // What a rebinding changed besides its own slot.
  struct Moved {
    InputAction action;
    Slot slot;
  };

  // Every action, in the order the controls panel lists them.
  static const std::vector<InputAction>& Actions();

  // The stored bindings into force (missing or bad entries keep the defaults).
  static void Load();
  // Puts a key into a key slot, or a button into the button slot; stores every change. Returns
  // the other slots that gave it up.
  static std::vector<Moved> RebindKey(InputAction action, Slot slot, Key key);
  static std::vector<Moved> RebindButton(InputAction action, GamepadButton button);
  // Every action back to its default, stored.
  static void ResetToDefaults();

  // Whether two actions may share a key or button.
  static bool MayShare(InputAction a, InputAction b);

  static std::string ActionName(InputAction action);
  static std::string KeyName(Key key);
  static std::string ButtonName(std::optional<GamepadButton> button);
  // The store's key of one slot of an action ("ControlKeyMoveUp", "ControlButtonPause"...).
  static std::string StoreKey(InputAction action, Slot slot);

 private:
  static void Save(InputAction action);
};

}  // namespace rb

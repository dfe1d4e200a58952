// The game's view of the input devices: the pointer (mouse), touches with phases, keys by
// scancode, a gamepad, the screen size and the text typed this frame.
//
// Coordinates are screen pixels with the origin at the bottom-left corner and y up, the same
// space the UI canvases use. Everything here is a snapshot taken once at the start of each
// frame, so every component reads the same state during that frame. The engine's input state
// (a desktop back end, or a script in headless runs and tests) fills it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Math.h"

namespace rb {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = -1;
  Vector2 position;
  Vector2 deltaPosition;  // movement since the previous frame; zero in the frame it began
  Vector2 startPosition;  // where the finger went down
  float deltaTime = 0.0f;
  TouchPhase phase = TouchPhase::Canceled;
};

// Physical key positions, numbered as the USB HID usage table numbers them (so a desktop back
// end can pass its scancodes through).
enum class Key : std::uint16_t {
  None = 0,
  A = 4, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num1 = 30, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9, Num0,
  Return = 40, Escape = 41, Backspace = 42, Tab = 43, Space = 44, Minus = 45, Equals = 46,
  F1 = 58, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Home = 74, PageUp = 75, Delete = 76, End = 77, PageDown = 78,
  Right = 79, Left = 80, Down = 81, Up = 82,
  KeypadEnter = 88,
  LeftControl = 224, LeftShift = 225, LeftAlt = 226, RightControl = 228, RightShift = 229, RightAlt = 230,
};
inline constexpr int kKeyCount = 512;

enum class GamepadButton : std::uint8_t {
  South, East, West, North, Back, Start, LeftShoulder, RightShoulder, DpadUp, DpadDown, DpadLeft, DpadRight,
};

// The kind of device a player steers with: on-screen controls suit the pointer (a mouse or a
// touch screen), while keys and a gamepad need hints of their own.
enum class InputDevice : std::uint8_t { pointer, keys, gamepad };

class Input {
 public:
  // The mouse, or whatever the platform treats as its pointer. Buttons: 0 left, 1 right, 2 middle.
  static Vector2 mousePosition();
  static Vector2 mouseDelta();
  static bool GetMouseButton(int button);      // held
  static bool GetMouseButtonDown(int button);  // went down this frame
  static bool GetMouseButtonUp(int button);    // went up this frame

  // Touches in the order they began; an ended or canceled touch is listed for the frame it ended.
  static int touchCount();
  // Out of range gives a Touch with fingerId -1 and phase Canceled.
  static Touch GetTouch(int index);

  static bool GetKey(Key key);
  static bool GetKeyDown(Key key);
  static bool GetKeyUp(Key key);

  // UTF-8 text typed this frame (no control characters).
  static const std::string& inputString();

  static bool gamepadConnected();
  static Vector2 gamepadLeftStick();  // each axis in [-1, 1], y up
  static bool GetGamepadButton(GamepadButton button);
  static bool GetGamepadButtonDown(GamepadButton button);
  // The gamepad in use went away this frame (and no other took its place): games pause on it.
  static bool gamepadLost();

  // The device of the latest press (a mouse button, a finger, a key, a gamepad button) or push
  // of the gamepad's stick; the pointer until anything is pressed. Moving the mouse alone does
  // not change it: a nudge while playing with keys is not a switch to the pointer.
  static InputDevice lastDevice();
};

inline constexpr int kGamepadButtonCount = 12;

// What the player does with keys and buttons, each rebindable. The left stick always moves.
enum class InputAction : std::uint8_t { MoveUp, MoveDown, MoveLeft, MoveRight, Confirm, Back, Pause, Screenshot, Fullscreen };
inline constexpr int kInputActionCount = 9;

// Up to two keys and one gamepad button per action.
struct ActionBinding {
  Key key = Key::None;
  Key altKey = Key::None;
  std::optional<GamepadButton> button;
  bool operator==(const ActionBinding&) const = default;
  bool Uses(Key k) const { return k != Key::None && (key == k || altKey == k); }
};

// The bindings in force, read by the UI's navigation, the joystick fallback and the window's
// shortcuts. Back and Pause share Esc by default on purpose: Esc closes what is open, and
// pauses when nothing is.
class InputBindings {
 public:
  static ActionBinding Get(InputAction action);
  static void Set(InputAction action, const ActionBinding& binding);
  static ActionBinding Default(InputAction action);
  static void ResetToDefaults();
  static void ResetClassWide() { ResetToDefaults(); }
  // One of the action's keys or its button is held / went down this frame.
  static bool GetAction(InputAction action);
  static bool GetActionDown(InputAction action);
};

struct Screen {
  static int width();   // pixels; 1280 until the platform says otherwise
  static int height();  // pixels; 720 until the platform says otherwise
};

}  // namespace rb

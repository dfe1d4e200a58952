// The engine's input devices: the source of what platform/Input.h reports. A desktop back end
// feeds it the window's events; headless runs and tests script it the same way (press, move
// and release the pointer, touches, keys, typed text, the gamepad).
//
// Events queue up in the order they happen; BeginFrame, at the start of each frame, takes them
// into that frame's snapshot, which Input:: then reports all frame long. A second change of the
// same mouse button, key, gamepad button or finger within one frame waits for the next frame
// (and everything queued after it waits too, keeping the order), so a press and a release given
// between two frames show as a press in one frame and a release in the next, never as nothing.
// Likewise a touch shows where it went down in the frame it began; its moves show from the next.
// A release (of a mouse button or a finger) that comes after the pointer moved in the same frame
// waits for the next frame too, so a quick flick shows where it got to for a whole frame before
// the pointer lets go.
//
// Besides the state, each frame's snapshot lists the pointer changes it took, in the order they
// happened and each at the place it happened (the mouse's left button and every finger), so the
// UI can hit-test a press where it went down even when the pointer is elsewhere by the frame's
// end.
//
// Ownership: whoever makes an InputState owns it; Install makes it the one Input:: reads until
// it is destroyed or another is installed.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Input.h"

namespace rb {

class InputState {
 public:
  // The mouse's left button is pointer kMousePointer; a finger is its finger id.
  static constexpr int kMousePointer = -1;
  struct PointerChange {
    enum class Kind { Down, Move, Up, Cancel };
    Kind kind = Kind::Move;
    int pointer = kMousePointer;
    Vector2 position;  // screen pixels, where the pointer was at this change
  };

  struct Snapshot {
    // This frame's pointer changes in order; moves of the mouse are listed held or not.
    std::vector<PointerChange> pointerChanges;
    Vector2 mousePosition;
    Vector2 mouseDelta;
    bool mouseHeld[3] = {};
    bool mouseDown[3] = {};
    bool mouseUp[3] = {};
    std::bitset<kKeyCount> keyHeld, keyDown, keyUp;
    std::vector<Touch> touches;  // in the order they began
    std::string inputString;
    bool gamepadConnected = false;
    bool gamepadLost = false;  // connected in the previous frame, gone in this one
    InputDevice lastDevice = InputDevice::pointer;
    Vector2 gamepadStick;
    std::uint32_t gamepadHeld = 0, gamepadDown = 0;  // bit per GamepadButton
    int screenWidth = 1280, screenHeight = 720;
  };

  InputState() = default;
  ~InputState();
  InputState(const InputState&) = delete;
  InputState& operator=(const InputState&) = delete;

  void Install();
  static InputState* Current();

  // Takes the queued events into this frame's snapshot.
  void BeginFrame();
  const Snapshot& snapshot() const { return snap_; }
  bool hasPendingEvents() const { return !queue_.empty(); }

  // Applies at once (the snapshot too): the window's size is not an event of the frame.
  void SetScreenSize(int width, int height);

  // Mouse; buttons 0 left, 1 right, 2 middle. Out-of-range buttons are ignored.
  void MovePointer(Vector2 position);
  void PressPointer(int button = 0);
  void ReleasePointer(int button = 0);

  // Touches by finger id (0 and up). Moving or ending a finger that is not down does nothing.
  void BeginTouch(int fingerId, Vector2 position);
  void MoveTouch(int fingerId, Vector2 position);
  void EndTouch(int fingerId);
  void CancelTouch(int fingerId);

  void PressKey(Key key);
  void ReleaseKey(Key key);
  // UTF-8; control characters are dropped.
  void TypeText(std::string_view utf8);

  void SetGamepadConnected(bool connected);
  void SetGamepadStick(Vector2 stick);  // each axis clamped to [-1, 1]
  void PressGamepadButton(GamepadButton button);
  void ReleaseGamepadButton(GamepadButton button);

 private:
  enum class Kind {
    MouseMove,
    MouseDown,
    MouseUp,
    TouchBegin,
    TouchMove,
    TouchEnd,
    TouchCancel,
    KeyDown,
    KeyUp,
    Text,
    PadConnected,
    PadStick,
    PadDown,
    PadUp,
  };
  struct Event {
    Kind kind;
    int code = 0;  // button, finger id, key or pad button
    Vector2 position;
    std::string text;
    bool flag = false;
  };
  struct Finger {
    int id = 0;
    Vector2 position, previous, start;
    bool began = false, ended = false, canceled = false;
  };

  void Push(Event e) { queue_.push_back(std::move(e)); }
  // The transition's slot for the one-change-per-frame rule, or -1 for events without one.
  static long SlotOf(const Event& e);
  void Apply(const Event& e);
  Finger* FindFinger(int id);
  // True when the event must wait for the next frame, before it is applied.
  bool Defers(const Event& e);
  void Record(PointerChange::Kind kind, int pointer, Vector2 position);

  std::vector<Event> queue_;
  Snapshot snap_;
  Vector2 mouse_;
  bool mouseHeld_[3] = {};
  bool mouseMovedHeld_ = false;  // the pointer moved this frame while a button was down
  std::bitset<kKeyCount> keys_;
  std::vector<Finger> fingers_;
  bool padConnected_ = false;
  Vector2 padStick_;
  std::uint32_t padHeld_ = 0;
  std::vector<long> changedSlots_;  // BeginFrame's: the slots changed this frame, kept for its storage
};

}  // namespace rb

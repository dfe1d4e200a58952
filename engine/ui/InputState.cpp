/*
 * Collects device events in a queue and turns them into one steady snapshot per frame. The setters
 * check their arguments and push events; BeginFrame takes events from the front until one would
 * hide a change already taken this frame, applies them to the held state and publishes the result
 * in snap_. The Input and Screen getters read the snapshot of the installed instance, or a neutral
 * one when none is installed. BeginFrame must run once a frame before anything reads input,
 * because the down and up flags last only until its next call.
 */
#include "engine/ui/InputState.h"

#include <algorithm>

#include "platform/Engine.h"

namespace rb {

namespace {

// Not owned. The latest Install wins, and the destructor clears it only if it still points at the
// dying instance.
InputState* current = nullptr;

const InputState::Snapshot& Snap() {
  static const InputState::Snapshot neutral;
  return current ? current->snapshot() : neutral;
}

bool ValidButton(int b) { return b >= 0 && b < 3; }
// Key code 0 is refused along with codes out of range; the check guards the indexing of the key
// sets.
bool ValidKey(Key k) { return static_cast<int>(k) > 0 && static_cast<int>(k) < kKeyCount; }
bool ValidPad(GamepadButton b) { return static_cast<int>(b) < 32; }

// How far the gamepad's stick must be pushed to count as the device in use.
constexpr float kStickInUse = 0.5f;

}  // namespace

InputState::~InputState() {
  if (current == this) current = nullptr;
}

void InputState::Install() { current = this; }
InputState* InputState::Current() { return current; }

// Written straight into the snapshot, not queued, so it shows at once. The minimum of 1 keeps a
// window of size 0 from giving a zero divisor.
void InputState::SetScreenSize(int width, int height) {
  snap_.screenWidth = std::max(1, width);
  snap_.screenHeight = std::max(1, height);
}

void InputState::MovePointer(Vector2 position) { Push({Kind::MouseMove, 0, position, {}, false}); }
void InputState::PressPointer(int button) {
  if (ValidButton(button)) Push({Kind::MouseDown, button, {}, {}, false});
}
void InputState::ReleasePointer(int button) {
  if (ValidButton(button)) Push({Kind::MouseUp, button, {}, {}, false});
}

void InputState::BeginTouch(int fingerId, Vector2 position) {
  if (fingerId >= 0) Push({Kind::TouchBegin, fingerId, position, {}, false});
}
void InputState::MoveTouch(int fingerId, Vector2 position) {
  if (fingerId >= 0) Push({Kind::TouchMove, fingerId, position, {}, false});
}
void InputState::EndTouch(int fingerId) {
  if (fingerId >= 0) Push({Kind::TouchEnd, fingerId, {}, {}, false});
}
void InputState::CancelTouch(int fingerId) {
  if (fingerId >= 0) Push({Kind::TouchCancel, fingerId, {}, {}, false});
}

void InputState::PressKey(Key key) {
  if (ValidKey(key)) Push({Kind::KeyDown, static_cast<int>(key), {}, {}, false});
}
void InputState::ReleaseKey(Key key) {
  if (ValidKey(key)) Push({Kind::KeyUp, static_cast<int>(key), {}, {}, false});
}

// Drops ASCII control bytes, so Return, Tab or Backspace never reach inputString. The cast matters
// where char is signed: bytes of multi-byte UTF-8 characters would be negative there and fail the
// first test.
void InputState::TypeText(std::string_view utf8) {
  std::string clean;
  for (char ch : utf8) {
    auto b = static_cast<unsigned char>(ch);
    if (b < 0x20 || b == 0x7f) continue;
    clean.push_back(ch);
  }
  if (!clean.empty()) Push({Kind::Text, 0, {}, std::move(clean), false});
}

void InputState::SetGamepadConnected(bool connected) { Push({Kind::PadConnected, 0, {}, {}, connected}); }
void InputState::SetGamepadStick(Vector2 stick) {
  // Each axis is clamped on its own, so (2, -0.3) becomes (1, -0.3) and a corner can still be
  // longer than 1.
  Push({Kind::PadStick, 0, {Mathf::Clamp(stick.x, -1.0f, 1.0f), Mathf::Clamp(stick.y, -1.0f, 1.0f)}, {}, false});
}
void InputState::PressGamepadButton(GamepadButton button) {
  if (ValidPad(button)) Push({Kind::PadDown, static_cast<int>(button), {}, {}, false});
}
void InputState::ReleaseGamepadButton(GamepadButton button) {
  if (ValidPad(button)) Push({Kind::PadUp, static_cast<int>(button), {}, {}, false});
}

// Gives each button, key and finger one number shared by its down and up events, so BeginFrame can
// spot a second change: mouse button 0 is 1, pad button 3 is 103, key 42 is 1042, finger 0 is
// 10000. Moves, text, the stick and the connection get -1 and may occur many times in a frame.
long InputState::SlotOf(const Event& e) {
  switch (e.kind) {
    case Kind::MouseDown:
    case Kind::MouseUp:
      return 1 + e.code;
    case Kind::PadDown:
    case Kind::PadUp:
      return 100 + e.code;
    case Kind::KeyDown:
    case Kind::KeyUp:
      return 1000 + e.code;
    case Kind::TouchBegin:
    case Kind::TouchEnd:
    case Kind::TouchCancel:
      return 10000 + static_cast<long>(e.code);
    default:
      return -1;
  }
}

// Skips ended fingers, which stay listed until the next BeginFrame. The pointer leads into
// fingers_, so adding a finger may invalidate it.
InputState::Finger* InputState::FindFinger(int id) {
  for (auto& f : fingers_)
    if (f.id == id && !f.ended) return &f;
  return nullptr;
}

// True means that this event, and with it everything queued behind it, waits for the next frame.
bool InputState::Defers(const Event& e) {
  switch (e.kind) {
    case Kind::TouchMove:
      // A touch reports where it went down in the frame it began; moves show from the next.
      if (const Finger* f = FindFinger(e.code); f && f->began) return true;
      return false;
    case Kind::TouchEnd:
    case Kind::TouchCancel:
      // A finger that moved this frame is reported as moved first; its end follows a frame later,
      // so the last movement is not hidden by the Ended phase.
      if (const Finger* f = FindFinger(e.code); f && f->position != f->previous) return true;
      return false;
    case Kind::MouseUp:
      // Likewise, a release after a drag waits, so the final position is seen with the button
      // still held.
      return mouseMovedHeld_;
    default:
      return false;
  }
}

// Keeps every pointer change in order, where the rest of the snapshot holds only the frame's final
// state.
void InputState::Record(PointerChange::Kind kind, int pointer, Vector2 position) {
  snap_.pointerChanges.push_back({kind, pointer, position});
}

void InputState::Apply(const Event& e) {
  using PC = PointerChange::Kind;
  switch (e.kind) {
    case Kind::MouseMove:
      // An unchanged position is no move: it must not set mouseMovedHeld_, which would delay a
      // release.
      if (e.position == mouse_) break;
      mouse_ = e.position;
      if (mouseHeld_[0] || mouseHeld_[1] || mouseHeld_[2]) mouseMovedHeld_ = true;
      Record(PC::Move, kMousePointer, mouse_);
      break;
    case Kind::MouseDown:
      // A repeated press of a held button gives no second down flag. Only button 0 goes into the
      // pointer changes; the others show just as flags.
      if (!mouseHeld_[e.code]) {
        mouseHeld_[e.code] = true;
        snap_.mouseDown[e.code] = true;
        snap_.lastDevice = InputDevice::pointer;
        if (e.code == 0) Record(PC::Down, kMousePointer, mouse_);
      }
      break;
    case Kind::MouseUp:
      if (mouseHeld_[e.code]) {
        mouseHeld_[e.code] = false;
        snap_.mouseUp[e.code] = true;
        if (e.code == 0) Record(PC::Up, kMousePointer, mouse_);
      }
      break;
    case Kind::TouchBegin:
      if (Finger* f = FindFinger(e.code)) {
        f->position = e.position;  // a finger cannot go down twice: take it as a move
        Record(PC::Move, e.code, e.position);
      } else {
        Finger nf;
        nf.id = e.code;
        nf.position = nf.previous = nf.start = e.position;
        nf.began = true;
        fingers_.push_back(nf);
        snap_.lastDevice = InputDevice::pointer;
        Record(PC::Down, e.code, e.position);
      }
      break;
    case Kind::TouchMove:
      if (Finger* f = FindFinger(e.code); f && f->position != e.position) {
        f->position = e.position;
        Record(PC::Move, e.code, e.position);
      }
      break;
    case Kind::TouchEnd:
    case Kind::TouchCancel:
      if (Finger* f = FindFinger(e.code)) {
        // The finger is only marked here, so that BeginFrame can still publish its last phase and
        // position.
        f->ended = true;
        f->canceled = e.kind == Kind::TouchCancel;
        Record(f->canceled ? PC::Cancel : PC::Up, e.code, f->position);
      }
      break;
    case Kind::KeyDown:
      // Key repeats from the system arrive as further downs and are ignored while the key is held.
      if (!keys_[static_cast<std::size_t>(e.code)]) {
        keys_.set(static_cast<std::size_t>(e.code));
        snap_.keyDown.set(static_cast<std::size_t>(e.code));
        snap_.lastDevice = InputDevice::keys;
      }
      break;
    case Kind::KeyUp:
      if (keys_[static_cast<std::size_t>(e.code)]) {
        keys_.reset(static_cast<std::size_t>(e.code));
        snap_.keyUp.set(static_cast<std::size_t>(e.code));
      }
      break;
    case Kind::Text:
      snap_.inputString += e.text;
      break;
    case Kind::PadConnected:
      padConnected_ = e.flag;
      // Forgets held buttons and the stick, as their releases may never arrive from a pad that is
      // gone.
      if (!padConnected_) {
        padHeld_ = 0;
        padStick_ = {};
      }
      break;
    case Kind::PadStick:
      padStick_ = e.position;
      // Past the drift of a stick at rest.
      if (padConnected_ && padStick_.Magnitude() > kStickInUse) snap_.lastDevice = InputDevice::gamepad;
      break;
    case Kind::PadDown:
      if (!(padHeld_ & (1u << e.code))) {
        padHeld_ |= 1u << e.code;
        snap_.gamepadDown |= 1u << e.code;
        snap_.lastDevice = InputDevice::gamepad;
      }
      break;
    case Kind::PadUp:
      padHeld_ &= ~(1u << e.code);
      break;
  }
}

void InputState::BeginFrame() {
  for (int b = 0; b < 3; ++b) snap_.mouseDown[b] = snap_.mouseUp[b] = false;
  snap_.keyDown.reset();
  snap_.keyUp.reset();
  snap_.inputString.clear();
  snap_.gamepadDown = 0;
  snap_.pointerChanges.clear();
  mouseMovedHeld_ = false;
  // Fingers that ended were published last frame. Removing them before new events are taken lets
  // the same id start afresh.
  std::erase_if(fingers_, [](const Finger& f) { return f.ended; });
  // Must precede the loop below: Defers compares position with previous and reads began, so
  // resetting both lets an event held back last frame through now.
  for (auto& f : fingers_) {
    f.previous = f.position;
    f.began = false;
  }

  // A frame takes a handful of events: a short list serves, and allocates nothing once grown.
  std::vector<long>& changed = changedSlots_;
  changed.clear();
  std::size_t taken = 0;
  for (; taken < queue_.size(); ++taken) {
    const Event& e = queue_[taken];
    const long slot = SlotOf(e);
    if (slot >= 0) {
      // Stops at the second change of one slot instead of skipping it, which keeps the order. With
      // A down, A up and B down queued, this frame takes A down and the next takes A up and B
      // down, so a quick tap is still seen as held for a frame.
      if (std::find(changed.begin(), changed.end(), slot) != changed.end()) break;
      changed.push_back(slot);
    }
    if (Defers(e)) break;
    Apply(e);
  }
  // The event that stopped the loop was not counted, so it stays at the front for the next frame.
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(taken));

  // Taken before mousePosition is overwritten, so it is the net movement since the last frame,
  // however many moves were queued.
  snap_.mouseDelta = mouse_ - snap_.mousePosition;
  snap_.mousePosition = mouse_;
  for (int b = 0; b < 3; ++b) snap_.mouseHeld[b] = mouseHeld_[b];
  snap_.keyHeld = keys_;
  snap_.touches.clear();
  for (auto& f : fingers_) {
    Touch t;
    t.fingerId = f.id;
    t.position = f.position;
    t.startPosition = f.start;
    t.deltaPosition = f.began ? Vector2{} : f.position - f.previous;
    t.deltaTime = Time::unscaledDeltaTime;
    // Ended is tested first, as it outranks the other phases.
    if (f.ended)
      t.phase = f.canceled ? TouchPhase::Canceled : TouchPhase::Ended;
    else if (f.began)
      t.phase = TouchPhase::Began;
    else
      t.phase = f.position == f.previous ? TouchPhase::Stationary : TouchPhase::Moved;
    snap_.touches.push_back(t);
  }
  // Compares with last frame's published value, so it must come before the next line; it is true
  // for a single frame per loss.
  snap_.gamepadLost = snap_.gamepadConnected && !padConnected_;
  snap_.gamepadConnected = padConnected_;
  snap_.gamepadStick = padConnected_ ? padStick_ : Vector2{};
  snap_.gamepadHeld = padConnected_ ? padHeld_ : 0;
  // Also hides a press taken in the same frame as the disconnect.
  if (!padConnected_) snap_.gamepadDown = 0;
}

// ---------------------------------------------------------------------------------------------
// platform/Input.h

Vector2 Input::mousePosition() { return Snap().mousePosition; }
Vector2 Input::mouseDelta() { return Snap().mouseDelta; }
// The range check comes first and short-circuits, so a bad button reads as not pressed and never
// indexes the array.
bool Input::GetMouseButton(int button) { return ValidButton(button) && Snap().mouseHeld[button]; }
bool Input::GetMouseButtonDown(int button) { return ValidButton(button) && Snap().mouseDown[button]; }
bool Input::GetMouseButtonUp(int button) { return ValidButton(button) && Snap().mouseUp[button]; }

int Input::touchCount() { return static_cast<int>(Snap().touches.size()); }
Touch Input::GetTouch(int index) {
  const auto& t = Snap().touches;
  // An index outside the list gives a default Touch instead of reading past the end.
  if (index < 0 || index >= static_cast<int>(t.size())) return {};
  return t[static_cast<std::size_t>(index)];
}

bool Input::GetKey(Key key) { return ValidKey(key) && Snap().keyHeld[static_cast<std::size_t>(key)]; }
bool Input::GetKeyDown(Key key) { return ValidKey(key) && Snap().keyDown[static_cast<std::size_t>(key)]; }
bool Input::GetKeyUp(Key key) { return ValidKey(key) && Snap().keyUp[static_cast<std::size_t>(key)]; }

const std::string& Input::inputString() { return Snap().inputString; }

bool Input::gamepadConnected() { return Snap().gamepadConnected; }
bool Input::gamepadLost() { return Snap().gamepadLost; }
InputDevice Input::lastDevice() { return Snap().lastDevice; }
Vector2 Input::gamepadLeftStick() { return Snap().gamepadStick; }
bool Input::GetGamepadButton(GamepadButton button) {
  return ValidPad(button) && (Snap().gamepadHeld & (1u << static_cast<int>(button)));
}
bool Input::GetGamepadButtonDown(GamepadButton button) {
  return ValidPad(button) && (Snap().gamepadDown & (1u << static_cast<int>(button)));
}

int Screen::width() { return Snap().screenWidth; }
int Screen::height() { return Snap().screenHeight; }

}  // namespace rb

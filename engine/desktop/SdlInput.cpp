/*
 * Translates SDL events, one per Handle call, into calls on an InputState. Positions are converted
 * with the sizes last given to SetSizes, so that must be called whenever the window or its
 * drawable changes. Between events the object remembers which fingers are down, both raw stick
 * axes and the held buttons of the one open controller. Unplugging that controller and ReleaseAll
 * use this memory to let go of whatever would otherwise stay pressed.
 */
#include "engine/desktop/SdlInput.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Engine.h"

namespace rb {

SdlInput::~SdlInput() {
  if (controller_) SDL_GameControllerClose(controller_);
}

Vector2 SdlInput::WindowToScreen(float x, float y, int windowWidth, int windowHeight, int drawableWidth,
                                 int drawableHeight) {
  // A size of zero falls back to a scale of 1 instead of dividing by zero. In a 1280 by 720 window
  // with 2560 by 1440 pixels both scales are 2, and the point (0, 0) becomes (1, 1439).
  const float sx = windowWidth > 0 ? static_cast<float>(drawableWidth) / static_cast<float>(windowWidth) : 1.0f;
  const float sy = windowHeight > 0 ? static_cast<float>(drawableHeight) / static_cast<float>(windowHeight) : 1.0f;
  // The centre of the point's pixel, so the top row of the window is still on the screen.
  return {(x + 0.5f) * sx, static_cast<float>(drawableHeight) - (y + 0.5f) * sy};
}

Vector2 SdlInput::StickFromAxes(std::int16_t x, std::int16_t y, float deadZone) {
  Vector2 v{static_cast<float>(x) / 32767.0f, -static_cast<float>(y) / 32767.0f};
  // The raw range reaches -32768, which divides to slightly beyond -1.
  v = {Mathf::Clamp(v.x, -1.0f, 1.0f), Mathf::Clamp(v.y, -1.0f, 1.0f)};
  const float m = v.Magnitude();
  // The upper limit keeps 1 - deadZone, a divisor below, away from zero.
  deadZone = Mathf::Clamp(deadZone, 0.0f, 0.95f);
  // Also returns for a centred stick, so the division by m never sees zero.
  if (m <= deadZone) return {};
  // With a dead zone of 0.15 a tilt of 0.5 becomes 0.35 / 0.85, about 0.41. Diagonals can measure
  // more than 1 and are capped first, so the result stays within the unit circle.
  const float scaled = (std::min(m, 1.0f) - deadZone) / (1.0f - deadZone);
  v = v * (scaled / m);
  return {Mathf::Clamp(v.x, -1.0f, 1.0f), Mathf::Clamp(v.y, -1.0f, 1.0f)};
}

Key SdlInput::KeyFromScancode(SDL_Scancode scancode) {
  const int code = static_cast<int>(scancode);
  return code > 0 && code < kKeyCount ? static_cast<Key>(code) : Key::None;
}

// Buttons without a counterpart here, such as the guide button and the stick clicks, give nullopt
// and Handle ignores them.
std::optional<GamepadButton> SdlInput::ButtonFromSdl(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return GamepadButton::South;
    case SDL_CONTROLLER_BUTTON_B:
      return GamepadButton::East;
    case SDL_CONTROLLER_BUTTON_X:
      return GamepadButton::West;
    case SDL_CONTROLLER_BUTTON_Y:
      return GamepadButton::North;
    case SDL_CONTROLLER_BUTTON_BACK:
      return GamepadButton::Back;
    case SDL_CONTROLLER_BUTTON_START:
      return GamepadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return GamepadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return GamepadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return GamepadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return GamepadButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return GamepadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return GamepadButton::DpadRight;
    default:
      return std::nullopt;
  }
}

void SdlInput::SetSizes(InputState& input, int windowWidth, int windowHeight, int drawableWidth, int drawableHeight) {
  // At least 1 in each direction, so a window reported with no size still gives usable scales.
  windowW_ = std::max(1, windowWidth);
  windowH_ = std::max(1, windowHeight);
  drawW_ = std::max(1, drawableWidth);
  drawH_ = std::max(1, drawableHeight);
  // Compared with the input state's own size rather than the previous members, so a different
  // InputState also gets its size set.
  if (input.snapshot().screenWidth != drawW_ || input.snapshot().screenHeight != drawH_)
    input.SetScreenSize(drawW_, drawH_);
}

int SdlInput::FingerId(SDL_FingerID finger, bool create) {
  for (const Finger& f : fingers_)
    if (f.sdl == finger) return f.id;
  // Motion or release of a finger that is not being tracked, for instance after ReleaseAll, yields
  // -1 and is ignored by Handle.
  if (!create) return -1;
  // The smallest id not in use, as phones number their fingers.
  int id = 0;
  while (std::any_of(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == id; })) ++id;
  // With ids 0 and 1 down, lifting 0 frees it and the next finger gets 0 again.
  fingers_.push_back({finger, id});
  return id;
}

void SdlInput::OpenController(int deviceIndex, InputState& input) {
  if (controller_ || !SDL_IsGameController(deviceIndex)) return;
  controller_ = SDL_GameControllerOpen(deviceIndex);
  if (!controller_) {
    Log::Error(std::string("Could not open the game controller: ") + SDL_GetError());
    return;
  }
  // Later events name the controller by instance id, while deviceIndex is only its current place
  // in SDL's list and can shift as devices come and go.
  controllerId_ = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller_));
  axisX_ = axisY_ = 0;
  const char* name = SDL_GameControllerName(controller_);
  Log::Info(std::string("Game controller: ") + (name ? name : "unnamed"));
  input.SetGamepadConnected(true);
  input.SetGamepadStick({});
}

void SdlInput::Handle(const SDL_Event& e, InputState& input) {
  switch (e.type) {
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return;  // touches arrive as touches
      input.MovePointer(WindowToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), windowW_,
                                       windowH_, drawW_, drawH_));
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return;
      const int button = e.button.button == SDL_BUTTON_LEFT     ? 0
                         : e.button.button == SDL_BUTTON_RIGHT  ? 1
                         : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                : -1;
      if (button < 0) return;
      // Moved first, so the press or release happens where the event says and not at the last
      // motion.
      input.MovePointer(WindowToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y), windowW_,
                                       windowH_, drawW_, drawH_));
      if (e.type == SDL_MOUSEBUTTONDOWN)
        input.PressPointer(button);
      else
        input.ReleasePointer(button);
      return;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Touch positions arrive as fractions of the window with y down: y = 0.25 on a 1440 pixel
      // high screen becomes 1080.
      const Vector2 p{e.tfinger.x * static_cast<float>(drawW_), (1.0f - e.tfinger.y) * static_cast<float>(drawH_)};
      const int id = FingerId(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
      if (id < 0) return;
      if (e.type == SDL_FINGERDOWN) {
        input.BeginTouch(id, p);
      } else if (e.type == SDL_FINGERMOTION) {
        input.MoveTouch(id, p);
      } else {
        // The lift can carry a newer position than the last motion, so it is applied before the
        // touch ends.
        input.MoveTouch(id, p);
        input.EndTouch(id);
        fingers_.erase(std::remove_if(fingers_.begin(), fingers_.end(),
                                      [&](const Finger& f) { return f.sdl == e.tfinger.fingerId; }),
                       fingers_.end());
      }
      return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const Key key = KeyFromScancode(e.key.keysym.scancode);
      if (key == Key::None) return;
      if (e.type == SDL_KEYUP) {
        input.ReleaseKey(key);
      } else if (!e.key.repeat) {
        input.PressKey(key);
      } else if (key == Key::Backspace) {
        // A held Backspace keeps deleting: each repeat is a release and a new press.
        input.ReleaseKey(key);
        input.PressKey(key);
      }
      return;
    }
    case SDL_TEXTINPUT:
      input.TypeText(e.text.text);
      return;
    case SDL_CONTROLLERDEVICEADDED:
      // For this event `which` is a device index; in the removal event below it is an instance id.
      OpenController(e.cdevice.which, input);
      return;
    case SDL_CONTROLLERDEVICEREMOVED:
      // Unplugging a controller that was only waiting changes nothing.
      if (controller_ && e.cdevice.which == controllerId_) {
        SDL_GameControllerClose(controller_);
        controller_ = nullptr;
        controllerId_ = -1;
        Log::Info("Game controller removed");
        // Buttons held on the one that left must not stay down on the next.
        for (int b = 0; b < kGamepadButtonCount; ++b)
          if (held_ & (1u << b)) input.ReleaseGamepadButton(static_cast<GamepadButton>(b));
        held_ = 0;
        input.SetGamepadStick({});
        // Another one still plugged in takes over; the device being removed may still be listed.
        for (int i = 0; i < SDL_NumJoysticks() && !controller_; ++i)
          if (SDL_JoystickGetDeviceInstanceID(i) != e.cdevice.which) OpenController(i, input);
        // Reached with a controller only if a waiting one was opened above, and then the input
        // state never hears of a disconnect.
        if (!controller_) input.SetGamepadConnected(false);
      }
      return;
    case SDL_CONTROLLERAXISMOTION:
      if (e.caxis.which != controllerId_) return;
      // An event carries a single axis, so the other one is remembered: the round dead zone needs
      // both. Other axes, such as the triggers, are ignored.
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
        axisX_ = e.caxis.value;
      else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
        axisY_ = e.caxis.value;
      else
        return;
      input.SetGamepadStick(StickFromAxes(axisX_, axisY_));
      return;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      if (e.cbutton.which != controllerId_) return;
      const auto b = ButtonFromSdl(e.cbutton.button);
      if (!b) return;
      if (e.type == SDL_CONTROLLERBUTTONDOWN) {
        input.PressGamepadButton(*b);
        // held_ mirrors the presses passed on, so they can be released without asking a controller
        // that may be gone.
        held_ |= 1u << static_cast<int>(*b);
      } else {
        input.ReleaseGamepadButton(*b);
        held_ &= ~(1u << static_cast<int>(*b));
      }
      return;
    }
    default:
      return;
  }
}

// Lets go of everything held but leaves the controller open, so its next event is handled as
// usual. Touches are cancelled rather than ended, and with the list cleared a finger still on the
// glass is ignored until it goes down again.
void SdlInput::ReleaseAll(InputState& input) {
  for (const Finger& f : fingers_) input.CancelTouch(f.id);
  fingers_.clear();
  for (int b = 0; b < 3; ++b)
    if (input.snapshot().mouseHeld[b]) input.ReleasePointer(b);
  // Starts at 1, the lowest code KeyFromScancode lets through.
  for (int k = 1; k < kKeyCount; ++k)
    if (input.snapshot().keyHeld[static_cast<std::size_t>(k)]) input.ReleaseKey(static_cast<Key>(k));
  if (controller_) {
    axisX_ = axisY_ = 0;
    input.SetGamepadStick({});
    for (int b = 0; b < kGamepadButtonCount; ++b)
      if (held_ & (1u << b)) input.ReleaseGamepadButton(static_cast<GamepadButton>(b));
    held_ = 0;
  }
}

}  // namespace rb

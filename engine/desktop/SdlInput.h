// Turns SDL's events into the engine's input state: the mouse as the pointer, touches with
// phases, keys by scancode (so W/A/S/D sit where they sit on any layout), typed text, and one
// game controller at a time through SDL's game-controller API (its mapping database, extended by the file
// named in SDL_GAMECONTROLLERCONFIG_FILE). The UI system then drives the on-screen joystick
// from the keys and the left stick. A controller plugged in while one is in use waits; when the
// one in use is unplugged, a waiting one takes over without a moment of "no gamepad", and when
// none is left the input state reports the gamepad lost (the game pauses).
//
// Ownership: owns the opened game controller; writes into the InputState it is handed per call.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/ui/InputState.h"

namespace rb {

class SdlInput {
 public:
  static constexpr float kStickDeadZone = 0.15f;

  SdlInput() = default;
  ~SdlInput();
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;

  // A point in window coordinates (SDL's: points, y down from the top) to screen pixels (y up
  // from the bottom). A high-DPI window has more drawable pixels than points.
  static Vector2 WindowToScreen(float x, float y, int windowWidth, int windowHeight, int drawableWidth,
                                int drawableHeight);
  // A stick's raw axes (SDL's: y down) to [-1, 1] per axis with y up, with a round dead zone
  // that the range beyond it is stretched over, so the stick still reaches full tilt.
  static Vector2 StickFromAxes(std::int16_t x, std::int16_t y, float deadZone = kStickDeadZone);
  // SDL scancodes are USB HID usages, as Key is; anything out of our range is None.
  static Key KeyFromScancode(SDL_Scancode scancode);
  static std::optional<GamepadButton> ButtonFromSdl(Uint8 button);

  // The window's size in points and its drawable size in pixels; the drawable size is the
  // screen size the game sees.
  void SetSizes(InputState& input, int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);

  // One SDL event into the input state. Events that are not input are ignored.
  void Handle(const SDL_Event& event, InputState& input);

  // Closes the controller and ends every touch (the window lost focus, or is closing).
  void ReleaseAll(InputState& input);

  bool gamepadOpen() const { return controller_ != nullptr; }
  // The instance id of the controller in use, -1 when none.
  SDL_JoystickID controllerId() const { return controllerId_; }

 private:
  int FingerId(SDL_FingerID finger, bool create);
  void OpenController(int deviceIndex, InputState& input);

  int windowW_ = 1280, windowH_ = 720, drawW_ = 1280, drawH_ = 720;
  struct Finger {
    SDL_FingerID sdl;
    int id;
  };
  std::vector<Finger> fingers_;
  SDL_GameController* controller_ = nullptr;
  SDL_JoystickID controllerId_ = -1;
  std::int16_t axisX_ = 0, axisY_ = 0;
  std::uint32_t held_ = 0;  // buttons of the controller in use held down, bit per GamepadButton
};

}  // namespace rb

// The game's window on SDL2: a resizable, high-DPI aware window with an OpenGL 3.3 core
// context, desktop fullscreen on the fullscreen action (F11 unless rebound) and Alt+Enter (no
// mode change; where no window manager would act on that, the window covers the display by
// itself, borderless), vsync plus a frame cap, and the window's events turned into input (SdlInput)
// and into callbacks for what the game does about them (focus, the screenshot action, closing).
// The pause action is the UI system's (Esc closes a popup first).
//
// Ownership: owns SDL's video and controller subsystems, the window and the GL context, for
// its whole life. One window per process.
#pragma once

#include <SDL.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "engine/desktop/SdlInput.h"

namespace rb {

struct WindowOptions {
  int width = 1280, height = 720;  // in points
  bool fullscreen = false;
  bool vsync = true;
  int frameCap = 60;  // frames per second; 0 for none
  bool hidden = false;
  // SDL falls back to an off-screen driver where there is no display. That is no window a
  // person can see, so it counts only when asked for here or through SDL_VIDEODRIVER.
  bool allowOffscreen = false;
  std::string title = "Ragbrawl";
};

class DesktopWindow {
 public:
  // The window, or nullptr (after a log line saying why) when none can be opened.
  static std::unique_ptr<DesktopWindow> Open(const WindowOptions& options);
  // Whether a window a person can see, with a GL 3.3 core context, opens here.
  static bool DisplayAvailable();

  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  std::function<void(bool focused)> onFocusChanged;
  std::function<void()> onScreenshotKey;  // the screenshot action (F12 unless rebound)

  // Takes every pending event: input into `input`, the rest to the callbacks. False once the
  // window has been asked to close.
  bool PumpEvents(InputState& input);

  // The sizes below follow the switch at once, and every size event after it.
  void SetFullscreen(bool on);
  bool fullscreen() const { return fullscreen_; }
  // Typed text arrives only while on (so the IME shows only for a text field).
  void SetTextInput(bool on);
  // While on, the shortcut keys and buttons reach the game as plain input (a controls panel
  // is waiting for the key to bind).
  void SetShortcutsOff(bool off) { shortcutsOff_ = off; }

  int drawableWidth() const { return drawW_; }
  int drawableHeight() const { return drawH_; }
  int windowWidth() const { return winW_; }
  int windowHeight() const { return winH_; }
  const char* videoDriver() const;

  void Present();
  // Sleeps until the frame cap's next frame is due.
  void Pace();

  SdlInput& input() { return input_; }
  SDL_Window* sdlWindow() const { return window_; }

 private:
  DesktopWindow() = default;
  void RefreshSizes(InputState* input);

  // Fullscreen where nobody acts on SDL's request: borderless over the display's bounds, and
  // back to the place and size it had.
  bool CoverDisplay(bool on);

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  SdlInput input_;
  WindowOptions options_;
  bool fullscreen_ = false;
  bool covering_ = false;  // fullscreen by CoverDisplay
  SDL_Rect windowed_{};
  bool textInput_ = true;
  bool shortcutsOff_ = false;
  int drawW_ = 0, drawH_ = 0, winW_ = 0, winH_ = 0;
  std::chrono::steady_clock::time_point nextFrame_{};
};

}  // namespace rb

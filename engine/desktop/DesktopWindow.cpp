/*
 * Opens the SDL window with its OpenGL context, turns SDL's events into game input and window
 * actions, and paces the frames. Open builds in a fixed order (SDL, attributes, window, context)
 * and returns null after undoing its work if a step fails; the destructor takes the same things
 * down in reverse. PumpEvents is the hub: it handles closing, focus, size and shortcuts itself and
 * passes other events to SdlInput. Window size in points and drawable size in pixels are cached by
 * RefreshSizes, which must run after whatever changes them.
 */
#include "engine/desktop/DesktopWindow.h"

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/desktop/IconPainter.h"
#include "engine/desktop/X11Probe.h"
#include "platform/Engine.h"

namespace rb {

namespace {

// A null driver name does not count as off-screen.
bool OffscreenDriver(const char* driver) {
  return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// A variable that is set but empty is no choice.
bool DriverChosenByUser() {
  const char* env = std::getenv("SDL_VIDEODRIVER");
  return env && *env;
}

// The same picture the install ships, drawn at the size window managers show in title bars
// and task switchers (they scale it for the rest).
void SetIcon(SDL_Window* window) {
  constexpr int kSize = 64;
  // The surface below borrows this memory without copying it, so the vector must outlive the
  // surface. A row is 64 * 4 = 256 bytes.
  std::vector<std::uint8_t> pixels = IconPainter::Paint(kSize);
  SDL_Surface* icon =
      SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kSize, kSize, 32, kSize * 4, SDL_PIXELFORMAT_RGBA32);
  if (!icon) {
    // A missing icon is only logged; the window opens without it.
    Log::Info(std::string("No window icon: ") + SDL_GetError());
    return;
  }
  SDL_SetWindowIcon(window, icon);  // SDL keeps its own copy
  SDL_FreeSurface(icon);
}

}  // namespace

std::unique_ptr<DesktopWindow> DesktopWindow::Open(const WindowOptions& options) {
  // Leave the desktop's compositor running (SDL would switch it off for a window too), and let
  // the click that focuses the window also press what it lands on.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
    Log::Info(std::string("No window: ") + SDL_GetError());
    return nullptr;
  }
  // SDL settles on a driver during SDL_Init, so this can be asked only afterwards.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (OffscreenDriver(driver) && !options.allowOffscreen && !DriverChosenByUser()) {
    Log::Info(std::string("No window: no display (SDL chose its \"") + (driver ? driver : "?") + "\" driver)");
    SDL_Quit();
    return nullptr;
  }
  // SDL reads SDL_GAMECONTROLLERCONFIG itself; a mapping file named in the environment adds to
  // the database it carries.
  if (const char* file = std::getenv("SDL_GAMECONTROLLERCONFIG_FILE"); file && *file) {
    const int added = SDL_GameControllerAddMappingsFromFile(file);
    if (added < 0)
      Log::Problem(std::string("SDL_GAMECONTROLLERCONFIG_FILE: ") + file + ": " + SDL_GetError());
    else
      Log::Info("Game controller mappings from " + std::string(file) + ": " + std::to_string(added));
  }

  // SDL uses these attributes when it creates the window and the context, so they must be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

  // The constructor is private, out of reach of std::make_unique.
  std::unique_ptr<DesktopWindow> w(new DesktopWindow());
  w->options_ = options;
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
  w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                std::max(64, options.width), std::max(64, options.height), flags);
  if (!w->window_) {
    Log::Info(std::string("No window: ") + SDL_GetError());
    SDL_Quit();
    return nullptr;
  }
  SetIcon(w->window_);
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_) {
    Log::Info(std::string("No OpenGL 3.3 core context: ") + SDL_GetError());
    SDL_DestroyWindow(w->window_);
    // Cleared so that the destructor, which runs on return, does not destroy the window a second
    // time.
    w->window_ = nullptr;
    SDL_Quit();
    return nullptr;
  }
  SDL_GL_MakeCurrent(w->window_, w->context_);
  if (options.vsync && SDL_GL_SetSwapInterval(1) != 0) Log::Info("No vsync here; the frame cap paces the game");
  if (!options.vsync) SDL_GL_SetSwapInterval(0);
  // SetTextInput does nothing when asked for the state it already holds. Marking text input as on
  // makes the next call really reach SDL_StopTextInput.
  w->textInput_ = true;
  w->SetTextInput(false);
  if (options.fullscreen) w->SetFullscreen(true);
  // Read after the fullscreen switch, so the sizes are those of the final window. There is no
  // input state to tell yet; PumpEvents passes the sizes on.
  w->RefreshSizes(nullptr);
  Log::Info("Window " + std::to_string(w->winW_) + "x" + std::to_string(w->winH_) + " (" + std::to_string(w->drawW_) +
            "x" + std::to_string(w->drawH_) + " pixels) on " + (driver ? driver : "?"));
  return w;
}

// Really opens a small hidden window and closes it again at the end of the return statement. That
// runs SDL_Quit, so call this before opening the game's window, never while it is open.
bool DesktopWindow::DisplayAvailable() {
  WindowOptions o;
  o.hidden = true;
  o.width = 64, o.height = 64;
  o.vsync = false;
  return Open(o) != nullptr;
}

DesktopWindow::~DesktopWindow() {
  // The context goes before its window, and both before SDL itself shuts down.
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

const char* DesktopWindow::videoDriver() const { return SDL_GetCurrentVideoDriver(); }

// The two sizes differ on a high-DPI display: at a scale of 2, a window of 1280x720 points has
// 2560x1440 pixels. The input gets both; null skips that.
void DesktopWindow::RefreshSizes(InputState* input) {
  SDL_GetWindowSize(window_, &winW_, &winH_);
  SDL_GL_GetDrawableSize(window_, &drawW_, &drawH_);
  if (input) input_.SetSizes(*input, winW_, winH_, drawW_, drawH_);
}

void DesktopWindow::SetFullscreen(bool on) {
  // With no window manager, SDL's request is lost: the window keeps its size while SDL reports
  // the display's, and the picture is drawn for a size the window does not have.
  if (covering_ || (on && !X11Probe::WindowManagerRuns(window_))) {
    if (CoverDisplay(on)) fullscreen_ = on;
  } else if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Log::Error(std::string("Fullscreen: ") + SDL_GetError());
    return;
  } else {
    fullscreen_ = on;
  }
  RefreshSizes(nullptr);
}

bool DesktopWindow::CoverDisplay(bool on) {
  // Covering twice would overwrite the saved place and size with those of the whole display, and
  // the way back would be lost.
  if (on == covering_) return true;
  if (on) {
    SDL_Rect bounds;
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) {
      Log::Error(std::string("Fullscreen: ") + SDL_GetError());
      return false;
    }
    // Saved before the calls below change them.
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
    SDL_RaiseWindow(window_);
  } else {
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
  }
  covering_ = on;
  return true;
}

void DesktopWindow::SetTextInput(bool on) {
  if (on == textInput_) return;
  textInput_ = on;
  if (on)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}

bool DesktopWindow::PumpEvents(InputState& input) {
  // Events are read against current sizes. This also brings the input up to date after a
  // SetFullscreen call from outside, which refreshes only the window's own copy.
  RefreshSizes(&input);
  bool open = true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        // The loop goes on after a close request, so the remaining events are still taken from the
        // queue.
        open = false;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          // Keys let go while another window has the focus send no release here, so without this
          // they would stay held.
          input_.ReleaseAll(input);
          if (onFocusChanged) onFocusChanged(false);
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
          if (onFocusChanged) onFocusChanged(true);
        } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
          RefreshSizes(&input);
        } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          open = false;
        }
        break;
      case SDL_KEYDOWN: {
        const SDL_Scancode sc = e.key.keysym.scancode;
        const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
        const Key key = SdlInput::KeyFromScancode(sc);
        // Key repeats are left out, or holding the fullscreen key would flip the window back and
        // forth. They still reach the input below.
        if (!e.key.repeat && !shortcutsOff_) {
          if (InputBindings::Get(InputAction::Fullscreen).Uses(key) ||
              (alt && (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER))) {
            SetFullscreen(!fullscreen_);
            RefreshSizes(&input);
            break;  // a window shortcut, not a key press for the game
          }
          // Unlike the fullscreen key, this one goes on to the game as well.
          if (InputBindings::Get(InputAction::Screenshot).Uses(key) && onScreenshotKey) onScreenshotKey();
        }
        input_.Handle(e, input);
        break;
      }
      case SDL_CONTROLLERBUTTONDOWN: {
        // The game gets the press first, even when it is also a shortcut.
        input_.Handle(e, input);
        const auto button = SdlInput::ButtonFromSdl(e.cbutton.button);
        // Only the controller the input is using may trigger shortcuts; another pad's buttons stop
        // here.
        if (!button || shortcutsOff_ || e.cbutton.which != input_.controllerId()) break;
        if (InputBindings::Get(InputAction::Fullscreen).button == button) {
          SetFullscreen(!fullscreen_);
          RefreshSizes(&input);
        }
        if (InputBindings::Get(InputAction::Screenshot).button == button && onScreenshotKey) onScreenshotKey();
        break;
      }
      default:
        input_.Handle(e, input);
        break;
    }
  }
  return open;
}

void DesktopWindow::Present() { SDL_GL_SwapWindow(window_); }

void DesktopWindow::Pace() {
  if (options_.frameCap <= 0) return;
  using Clock = std::chrono::steady_clock;
  // A cap of 60 gives about 16.7 ms.
  const auto period =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / options_.frameCap));
  const auto now = Clock::now();
  // At a cap of 60, four periods are about 67 ms. A longer stall starts a new beat; otherwise the
  // frames after it would run without any wait until they had caught up.
  if (nextFrame_.time_since_epoch().count() == 0 || now - nextFrame_ > period * 4) {
    nextFrame_ = now + period;  // first frame, or far behind: start the beat again
    return;
  }
  if (now < nextFrame_) std::this_thread::sleep_until(nextFrame_);
  // Counted from the due time, not from now, so waking late does not add up: a frame due at 100 ms
  // that wakes at 101 is followed by one due at 116.7, not 117.7.
  nextFrame_ += period;
}

}  // namespace rb

// What SDL does not tell about an X11 window: whether a window manager runs on its display, and
// the size the window really has on the server. Without a window manager nobody acts on SDL's
// desktop-fullscreen request (the window keeps its size while SDL reports the display's), so the
// window covers the display itself then.
//
// Xlib is the one SDL already loaded for its X11 driver, reached through SDL's own loader: the
// build links no X library. On any other video driver there is nothing to probe.
#pragma once

#include <SDL.h>

#include <optional>

namespace rb {

class X11Probe {
 public:
  struct Size {
    int width = 0, height = 0;
  };
  // False only on X11 with no window manager named on the root window; true elsewhere.
  static bool WindowManagerRuns(SDL_Window* window);
  // The window's size on the X server, or nothing when the window is not an X11 one.
  static std::optional<Size> ServerSize(SDL_Window* window);
};

}  // namespace rb

/*
 * Asks the X server about an SDL window through Xlib functions looked up at run time. Both queries
 * first pass one gate that needs an X11 window, a complete function table and a display. When the
 * gate fails, the window manager is taken to be running and the size is left empty. A build whose
 * SDL lacks X11 gives those same answers.
 */
#include "engine/desktop/X11Probe.h"

#include <SDL_syswm.h>

#include <cstring>

namespace rb {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

struct Xlib {
  decltype(&XInternAtom) internAtom = nullptr;
  decltype(&XGetWindowProperty) getWindowProperty = nullptr;
  decltype(&XGetWindowAttributes) getWindowAttributes = nullptr;
  decltype(&XDefaultRootWindow) defaultRootWindow = nullptr;
  decltype(&XFree) free = nullptr;
  bool ok() const { return internAtom && getWindowProperty && getWindowAttributes && defaultRootWindow && free; }
};

template <typename F>
void Load(void* lib, const char* name, F& out) {
  out = reinterpret_cast<F>(SDL_LoadFunction(lib, name));
}

// The table is filled once, on first use, and a failed load is remembered as well: its pointers
// stay null, so ok() remains false for the rest of the run.
const Xlib& Functions() {
  static const Xlib x = [] {
    Xlib f;
    if (void* lib = SDL_LoadObject("libX11.so.6")) {  // kept loaded for the process's life
      Load(lib, "XInternAtom", f.internAtom);
      Load(lib, "XGetWindowProperty", f.getWindowProperty);
      Load(lib, "XGetWindowAttributes", f.getWindowAttributes);
      Load(lib, "XDefaultRootWindow", f.defaultRootWindow);
      Load(lib, "XFree", f.free);
    }
    return f;
  }();
  return x;
}

// The window's X display and id, when it is an X11 window and Xlib is at hand.
bool X11Of(SDL_Window* window, Display*& display, Window& id) {
  SDL_SysWMinfo info;
  // SDL reads this version to know the struct's layout, so it must be set before the query.
  SDL_VERSION(&info.version);
  if (!window || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
  if (!Functions().ok()) return false;
  display = info.info.x11.display;
  id = info.info.x11.window;
  return display != nullptr;
}

}  // namespace

bool X11Probe::WindowManagerRuns(SDL_Window* window) {
  Display* display = nullptr;
  Window id = 0;
  if (!X11Of(window, display, id)) return true;
  const Xlib& x = Functions();
  // A compliant window manager names its check window on the root window.
  const Atom check = x.internAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = x.getWindowProperty(display, x.defaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                         &format, &items, &after, &data);
  // A missing property still returns Success, but with type None and no items, so the status alone
  // proves nothing.
  const bool named = status == Success && type == XA_WINDOW && format == 32 && items == 1;
  if (data) x.free(data);
  return named;
}

std::optional<X11Probe::Size> X11Probe::ServerSize(SDL_Window* window) {
  Display* display = nullptr;
  Window id = 0;
  if (!X11Of(window, display, id)) return std::nullopt;
  XWindowAttributes a;
  std::memset(&a, 0, sizeof a);
  // Xlib returns zero here on failure.
  if (!Functions().getWindowAttributes(display, id, &a)) return std::nullopt;
  return Size{a.width, a.height};
}

#else

bool X11Probe::WindowManagerRuns(SDL_Window*) { return true; }
std::optional<X11Probe::Size> X11Probe::ServerSize(SDL_Window*) { return std::nullopt; }

#endif

}  // namespace rb

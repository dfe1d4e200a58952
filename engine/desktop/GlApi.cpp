/*
 * Fills the GlApi function pointers through SDL_GL_GetProcAddress by expanding one macro over the
 * RB_GL_FUNCTIONS list; the GL context should be current before Load runs.
 */
#include "engine/desktop/GlApi.h"

#include <SDL.h>

#include <string>

#include "platform/Engine.h"

namespace rb {

bool GlApi::Load() {
  // One missing function makes the result false, but loading goes on; only the first is logged.
  bool ok = true;
#define RB_GL_LOAD(type, name)                                                              \
  name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));                         \
  if (!name && ok) {                                                                        \
    Log::Problem(std::string("OpenGL function gl") + #name + " is missing; no 3D drawing"); \
    ok = false;                                                                             \
  }
  RB_GL_FUNCTIONS(RB_GL_LOAD)
#undef RB_GL_LOAD
  return ok;
}

}  // namespace rb

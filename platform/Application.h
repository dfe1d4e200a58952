// The game asking to end the run (the pause popup's quit button): the runtime's frame loop sees
// the request and quits through its usual path, as when the window is closed.
#pragma once

namespace rb {

struct Application {
  static inline bool quitRequested = false;
  static void Quit() { quitRequested = true; }
  static void ResetClassWide() { quitRequested = false; }
};

}  // namespace rb

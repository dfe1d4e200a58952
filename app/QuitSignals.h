// Ctrl-C and SIGTERM: the first asks the frame loop to quit the usual way (the game goes to the
// background, the log closes); a second ends the process at once, whatever it is waiting on,
// so a game stuck before its first frame can always be stopped.
#pragma once

namespace rb {

struct QuitSignals {
  // Installs the handlers of SIGINT and SIGTERM.
  static void Install();
  // True once the first of them has arrived.
  static bool requested();
};

}  // namespace rb

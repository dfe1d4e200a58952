// The command line of ragbrawl.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/AutoplayBot.h"
#include "content/StartScene.h"
#include "engine/runtime/Runtime.h"

namespace rb {

struct CommandLine {
  bool headless = false;
  bool realtime = false;
  bool verbose = false;  // --verbose: the terminal shows every log line, not only the shown ones
  std::string dataDir;
  std::string settingsFile;
  std::string configUrl;
  std::uint64_t seed = 1;
  bool seedGiven = false;
  double seconds = 0;
  std::uint64_t frames = 0;
  StartOptions startOptions;
  BotStyle bot = BotStyle::player;  // --bot: how the autoplay plays
  // The window (ignored with --headless).
  bool hasWindowCheck = false;  // --has-window: exit 0 when a window can be opened here, else 1
  // --check-assets [DIR]: the folder whose authored files to check (empty: the shipped ones).
  bool checkAssets = false;
  std::string checkAssetsDir;
  bool fullscreen = false;
  std::vector<std::string> screenshots;  // --screenshot FILE, each taken at its --screenshot-at
  std::vector<double> screenshotAt;      // seconds of the game's real clock

  // Returns -1 to go on, or the exit code to leave with (0 for --help/--version, 2 for bad
  // arguments, after a one-line message).
  int Parse(int argc, char** argv);
  RuntimeOptions ToRuntimeOptions() const;
};

}  // namespace rb

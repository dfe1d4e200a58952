#include "app/CommandLine.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "content/AssetPaths.h"

namespace rb {

namespace {
constexpr const char* kVersion = "ragbrawl 0.1.0";

std::string DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/ragbrawl";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/ragbrawl";
  return ".ragbrawl";
}
}  // namespace

int CommandLine::Parse(int argc, char** argv) {
  CLI::App app{"Ragbrawl: a physics fighting game.", "ragbrawl"};
  app.set_version_flag("--version", kVersion);
  app.add_flag("--headless", headless, "Run without a window (fixed 1/60 s frames, no sleeping)");
  app.add_flag("--realtime", realtime, "Pace headless frames to real time");
  app.add_option("--data-dir", dataDir, "Folder for progress, analytics and the log")->type_name("DIR");
  app.add_option("--settings", settingsFile, "Settings file overriding assets/settings.json")
      ->type_name("FILE")
      ->check(CLI::ExistingFile);
  app.add_option("--config-url", configUrl, "Address of the remote directory document")->type_name("URL");
  app.add_option("--seed", seed, "Seed of the random source")->type_name("N");
  app.add_option("--seconds", seconds, "Stop after S seconds of wall-clock time")
      ->type_name("S")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--frames", frames, "Stop after N frames")->type_name("N");
  app.add_flag("--autoplay", startOptions.autoplay, "A bot plays through the menus and the joystick");
  app.add_option("--fights", startOptions.fights, "With --autoplay: stop after N fights (default 20)")
      ->type_name("N")
      ->check(CLI::PositiveNumber);
  std::string mode;
  app.add_option("--mode", mode, "Fight mode of every level: ragdoll, angle, ninja or all")
      ->type_name("M")
      ->check(CLI::IsMember({"ragdoll", "angle", "ninja", "all"}));
  app.add_flag("--has-window", hasWindowCheck, "Exit with 0 when a game window can be opened here, 1 when not");
  app.add_flag("--fullscreen", fullscreen, "Start in desktop fullscreen (F11 or Alt+Enter toggles it)");
  app.add_option("--screenshot", screenshots, "Save the window as a PNG at the matching --screenshot-at time")
      ->type_name("FILE")
      ->take_all()
      ->allow_extra_args(false);
  app.add_option("--screenshot-at", screenshotAt, "Seconds into the run for each --screenshot (default 0)")
      ->type_name("S")
      ->take_all()
      ->allow_extra_args(false)
      ->check(CLI::NonNegativeNumber);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return 0;
  } catch (const CLI::CallForVersion&) {
    std::puts(kVersion);
    return 0;
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "ragbrawl: %s (see --help)\n", e.what());
    return 2;
  }
  if (!screenshotAt.empty() && screenshotAt.size() != screenshots.size()) {
    std::fprintf(stderr, "ragbrawl: give one --screenshot-at per --screenshot (see --help)\n");
    return 2;
  }
  screenshotAt.resize(screenshots.size(), 0.0);
  seedGiven = app.count("--seed") > 0;
  if (!mode.empty()) startOptions.mode = GameTypeFromName(mode);
  if (dataDir.empty()) dataDir = DefaultDataDir();
  return -1;
}

RuntimeOptions CommandLine::ToRuntimeOptions() const {
  RuntimeOptions o;
  o.headless = headless;
  o.realtime = realtime;
  o.dataDir = dataDir;
  o.assetsDir = AssetPaths::Find();
  o.settingsFile = settingsFile;
  o.configUrl = configUrl;
  o.seed = seedGiven ? seed : std::random_device{}();
  return o;
}

}  // namespace rb

/*
 * Turns the program's arguments into the fields of CommandLine, and those into the options the
 * runtime starts with. Parse binds each option to a field or a local string, with validators that
 * refuse bad text in one line, then settles what depends on several options or on a default.
 * ToRuntimeOptions reads what Parse left behind, the filled-in data folder and whether a seed was
 * given, so it belongs after a Parse that returned -1.
 */
#include "app/CommandLine.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>

#include "content/AssetPaths.h"

namespace rb {

namespace {
constexpr const char* kVersion = "ragbrawl " RAGBRAWL_VERSION;

// A variable that is set but empty counts as unset. With HOME=/root and no XDG_DATA_HOME this
// gives /root/.local/share/ragbrawl; with neither, a folder relative to the working directory.
std::string DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/ragbrawl";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/ragbrawl";
  return ".ragbrawl";
}

// A check with no name of its own: the option's value name says what is expected, and CLI11
// would otherwise append the check's name to it ("S:NONNEGATIVE").
CLI::Validator Quiet(std::function<std::string(std::string&)> check) { return CLI::Validator(std::move(check), ""); }

// Whole numbers of at least `least`; the message names what the value counts.
CLI::Validator AtLeast(long long least, const char* what) {
  // CLI11 takes an empty returned string as accepted and any other as the error message. The
  // lambda keeps only the pointer `what`, so callers must pass text that outlives the parser, as
  // the literals below do.
  return Quiet([least, what](std::string& text) -> std::string {
    long long v = 0;
    std::size_t used = 0;
    try {
      // stoll stops at the first character it cannot use and reports how many it read: "12x" gives
      // used = 2 against a size of 3 and is refused. It throws when there is no number or it
      // overflows.
      v = std::stoll(text, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    // After a throw used is 0, which differs from the size of any text but the empty one; hence
    // the separate test for empty.
    if (used != text.size() || text.empty() || v < least)
      return "give a whole number of " + std::string(what) + ", " + std::to_string(least) + " or more, not '" + text +
             "'";
    return {};
  });
}

CLI::Validator Seconds(bool zeroAllowed) {
  return Quiet([zeroAllowed](std::string& text) -> std::string {
    double v = 0;
    std::size_t used = 0;
    try {
      v = std::stod(text, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    // stod also reads "inf" and "nan", which the finite test turns away. Zero is refused for
    // --seconds because the frame loop takes 0 as no limit, but allowed for --screenshot-at, where
    // it means the first frame.
    if (used != text.size() || text.empty() || !std::isfinite(v) || v < 0 || (!zeroAllowed && v == 0))
      return std::string("give a number of seconds ") + (zeroAllowed ? "of 0 or more" : "above 0") + ", not '" + text +
             "'";
    return {};
  });
}

CLI::Validator ExistingFile() {
  // The error_code overload returns false instead of throwing, so a path that cannot be examined
  // gets the same message as a missing one. A directory is refused too.
  return Quiet([](std::string& text) -> std::string {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(text, ec)) return "no such file: " + text;
    return {};
  });
}

// Codes 3 and 4 are returned by main, not here; a change to either place has to be made in both.
constexpr const char* kFooter = R"(Exit codes:
  0  the run ended as asked (frames, seconds, fights, or the window was closed)
  1  the game stopped on an error (the autoplay made no progress)
  2  bad arguments (a one-line message says which)
  3  no window could be opened (no display, or no OpenGL 3.3); --headless needs none
  4  the data folder is in use by another copy of the game (one game per --data-dir)

Examples:
  ragbrawl --headless --autoplay --fights 5 --seed 7 --data-dir /tmp/ragbrawl
  ragbrawl --headless --autoplay --bot buyer --fights 60 --seed 3 --mode ragdoll --data-dir /tmp/buyer
  ragbrawl --screenshot /tmp/fight.png --screenshot-at 12 --seconds 13
)";

}  // namespace

int CommandLine::Parse(int argc, char** argv) {
  CLI::App app{"Ragbrawl: a physics fighting game.", "ragbrawl"};
  app.set_version_flag("--version", kVersion);
  app.footer(kFooter);
  app.get_formatter()->column_width(34);
  CLI::Option* headlessFlag =
      app.add_flag("--headless", headless, "Run without a window (fixed 1/60 s frames, no sleeping)");
  // A window already runs at the display's pace; asking for it there would be silently ignored.
  app.add_flag("--realtime", realtime, "With --headless: pace frames to real time")->needs(headlessFlag);
  app.add_flag("--verbose", verbose,
               "Show every log line on the terminal (by default ragbrawl.log keeps them and the terminal shows "
               "only the start line and problems)");
  app.add_option("--data-dir", dataDir, "Folder for progress, analytics and the log (default " + DefaultDataDir() + ")")
      ->type_name("DIR");
  app.add_option("--settings", settingsFile, "Settings file whose fields override assets/settings.json")
      ->type_name("FILE")
      ->check(ExistingFile());
  app.add_option("--config-url", configUrl, "Address of the remote directory document (file:// or http://)")
      ->type_name("URL");
  app.add_option("--seed", seed, "Seed of the random source; a seeded headless run repeats (default: random)")
      ->type_name("N");
  app.add_option("--seconds", seconds, "Stop after SECONDS of wall-clock time (default: no limit)")
      ->type_name("SECONDS")
      ->check(Seconds(false));
  app.add_option("--frames", frames, "Stop after COUNT frames, 1 or more (default: no limit)")
      ->type_name("COUNT")
      ->check(AtLeast(1, "frames"));
  app.add_flag("--autoplay", startOptions.autoplay, "A bot plays through the menus and the joystick");
  app.add_option("--fights", startOptions.fights, "With --autoplay: stop after COUNT fights (default 20)")
      ->type_name("COUNT")
      ->check(AtLeast(1, "fights"));
  std::string botName;
  // get_option throws for a name not yet registered, so --autoplay has to be added before this
  // line.
  CLI::Option* autoplayFlag = app.get_option("--autoplay");
  app.add_option(
         "--bot", botName,
         "With --autoplay: how the bot plays: player (default), buyer (the player, spending its coins on "
         "upgrades and fighters), idle (only play, confirm and the free weapon), random, or rusher (the player, "
         "walking in on the fist-fight opponent all along)")
      ->type_name("STYLE")
      ->needs(autoplayFlag)
      ->check(Quiet([](std::string& text) -> std::string {
        // Accepting only names BotStyleFromName knows is what lets the code after parsing
        // dereference its result without a test.
        if (BotStyleFromName(text)) return {};
        return "give player, buyer, idle, random or rusher, not '" + text + "'";
      }));
  std::string mode;
  app.add_option("--mode", mode, "Fight mode of every level: ragdoll, angle, ninja or all (default: as authored)")
      ->type_name("MODE")
      ->check(Quiet([](std::string& text) -> std::string {
        for (const char* m : {"ragdoll", "angle", "ninja", "all"})
          if (text == m) return {};
        return "give ragdoll, angle, ninja or all, not '" + text + "'";
      }));
  app.add_option("--check-assets", checkAssetsDir,
                 "Check every authored file in DIR (default: the shipped assets), one line per problem; exit 0 "
                 "when all are usable, 1 when not")
      ->type_name("[DIR]")
      ->expected(0, 1);
  app.add_flag("--has-window", hasWindowCheck, "Exit with 0 when a game window can be opened here, 1 when not");
  app.add_flag("--fullscreen", fullscreen, "Start in desktop fullscreen (F11 or Alt+Enter toggles it)");
  // Files and times are paired by position, whether a flag is repeated or followed by several
  // values.
  app.add_option("--screenshot", screenshots, "Save the window as a PNG at the matching --screenshot-at time")
      ->type_name("FILE")
      ->take_all()
      ->expected(1, CLI::detail::expected_max_vector_size);
  app.add_option("--screenshot-at", screenshotAt,
                 "Seconds into the run for each --screenshot (default 0: the first frame)")
      ->type_name("SECONDS")
      ->take_all()
      ->expected(1, CLI::detail::expected_max_vector_size)
      ->check(Seconds(true));
  try {
    // The bound fields and the locals botName and mode are written during this call, so both
    // strings must still be in scope. Help and version requests arrive as exceptions derived from
    // ParseError, so their handlers must come before the general one or they would exit with 2.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return 0;
  } catch (const CLI::CallForVersion&) {
    std::puts(kVersion);
    return 0;
  } catch (const CLI::ParseError& e) {
    // CLI11's messages can run over lines; the caller gets one.
    std::string message = e.what();
    std::replace(message.begin(), message.end(), '\n', ' ');
    std::fprintf(stderr, "ragbrawl: %s (see --help)\n", message.c_str());
    return 2;
  }
  // Leaving out every time is allowed, but a partial list is not: three files with two times end
  // with code 2, and so does a time without a file.
  if (!screenshotAt.empty() && screenshotAt.size() != screenshots.size()) {
    std::fprintf(stderr, "ragbrawl: give one --screenshot-at per --screenshot (see --help)\n");
    return 2;
  }
  // Only an empty list of times grows here, so two files with no times get 0 and 0. main indexes
  // both lists with the same i and relies on equal lengths.
  screenshotAt.resize(screenshots.size(), 0.0);
  // The field's default of 1 could also be typed by the user, so only the option's count tells
  // whether a seed was asked for.
  seedGiven = app.count("--seed") > 0;
  checkAssets = app.count("--check-assets") > 0;
  if (!mode.empty()) startOptions.mode = GameTypeFromName(mode);
  if (!botName.empty()) bot = *BotStyleFromName(botName);
  // Must precede the sound cache path, which is built from the final data folder.
  if (dataDir.empty()) dataDir = DefaultDataDir();
  startOptions.soundCache = std::filesystem::path(dataDir) / "sounds.cache";
  return -1;
}

// headless is only the request at this point; main overwrites it according to whether a window was
// opened.
RuntimeOptions CommandLine::ToRuntimeOptions() const {
  RuntimeOptions o;
  o.headless = headless;
  o.realtime = realtime;
  o.verbose = verbose;
  o.dataDir = dataDir;
  o.assetsDir = AssetPaths::Find();
  o.settingsFile = settingsFile;
  o.configUrl = configUrl;
  // Without --seed each call draws a new number, so main calls this once and hands the resulting
  // options.seed to the bot as well.
  o.seed = seedGiven ? seed : std::random_device{}();
  return o;
}

}  // namespace rb

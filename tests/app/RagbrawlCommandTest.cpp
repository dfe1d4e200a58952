// The ragbrawl executable as a player or a script starts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/services/Database.h"
#include "engine/services/SqliteStore.h"
#include "game/core/SharedPref.h"
#include "support/RagbrawlProcess.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

using test::ReadFile;
using Result = test::ProcessResult;

Result Ragbrawl(const std::vector<std::string>& args, const std::filesystem::path& dir) {
  return test::RunRagbrawl(args, dir);
}

TEST(RagbrawlCommand, HelpVersionAndBadArguments) {
  test::TempDir dir;
  Result help = Ragbrawl({"--help"}, dir.path());
  EXPECT_EQ(help.exitCode, 0);
  for (const char* text :
       {"--headless", "--data-dir DIR", "--settings FILE ", "--config-url URL", "--seed N", "--seconds SECONDS ",
        "--frames COUNT ", "--fights COUNT ", "--mode MODE ", "(default 20)", "--verbose",
        "Exit codes:", "  3  no window", "Examples:", "  ragbrawl --headless --autoplay"})
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  // Value names, not CLI11's type tags after a colon ("S:NONNEGATIVE", "FILE:FILE").
  EXPECT_EQ(help.out.find(":NONNEGATIVE"), std::string::npos) << help.out;
  EXPECT_EQ(help.out.find(":FILE"), std::string::npos) << help.out;
  EXPECT_EQ(help.out.find(":POSITIVE"), std::string::npos) << help.out;

  Result version = Ragbrawl({"--version"}, dir.path());
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "ragbrawl 0.1.0\n");

  // Each of these once ran forever or printed a range of 309 digits.
  const std::vector<std::vector<std::string>> bad = {
      {"--no-such-option"},  {"--seed", "twelve"},   {"--seconds", "-1"},   {"--seconds", "0"},
      {"--frames", "0"},     {"--frames", "-3"},     {"--frames", "2.5"},   {"--frames"},
      {"--fights", "0"},     {"--fights", "-1"},     {"--mode", "boxing"},  {"--settings", "/no/such/file.json"},
      {"--screenshot-at", "-2"}, {"--realtime"},
      // Several files after one flag are taken (the help says FILE ...); the count must match.
      {"--screenshot", "a.png", "b.png", "--screenshot-at", "1"}};
  for (const auto& args : bad) {
    Result r = Ragbrawl(args, dir.path());
    const std::string shown = args[0] + (args.size() > 1 ? " " + args[1] : "");
    EXPECT_EQ(r.exitCode, 2) << shown;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << shown << ": " << r.err;
    EXPECT_LT(r.err.size(), 160u) << shown << ": " << r.err;
    EXPECT_NE(r.err.find(args[0]), std::string::npos) << "the message names the option: " << r.err;
  }
}

// Without a display and without --headless the game says so and stops, instead of running a
// game nobody sees.
TEST(RagbrawlCommand, NoDisplayWithoutHeadlessIsAnError) {
  test::TempDir dir;
  const std::vector<std::string> noDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  Result r = test::RunRagbrawl({"--frames", "5", "--data-dir", (dir.path() / "data").string()}, dir.path(), noDisplay);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_NE(r.err.find("ragbrawl: no game window can be opened here"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
  // The window's own diagnostics, logged before any log file, stay off the terminal.
  EXPECT_EQ(r.err.find("No window:"), std::string::npos) << r.err;

  Result headless = test::RunRagbrawl({"--headless", "--frames", "5", "--data-dir", (dir.path() / "data").string()},
                                      dir.path(), noDisplay);
  EXPECT_EQ(headless.exitCode, 0) << headless.err;
}

// The shipped settings run offline: the configuration documents come from assets/, the
// switches and rate values are stored, and with no lookup service the country stays unknown.
TEST(RagbrawlCommand, HeadlessRunStoresTheShippedConfigurationAndExitsCleanly) {
  test::TempDir dir;
  const auto data = dir.path() / "data";
  Result r = Ragbrawl({"--headless", "--seconds", "2", "--seed", "7", "--data-dir", data.string()}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(data / "ragbrawl.log"));
  const std::string log = ReadFile(data / "ragbrawl.log");
  EXPECT_NE(log.find("Ragbrawl started"), std::string::npos);
  // Each entry of the file says when it was written, in UTC.
  std::istringstream lines(log);
  static const std::regex stamped(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (info|error): .*)");
  int entries = 0, started = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("info: ") == std::string::npos && line.find("error: ") == std::string::npos) continue;
    if (line.find("Ragbrawl started") != std::string::npos) started += std::regex_match(line, stamped);
    entries += std::regex_match(line, stamped);
  }
  EXPECT_EQ(started, 1) << log.substr(0, 300);
  EXPECT_GT(entries, 5);
  EXPECT_EQ(r.err.find("Z info: "), std::string::npos) << "standard error keeps its lines short";

  Database db(data / "store.db");
  SqliteStore store(db);
  for (std::string_view key : {SharedPref::CanShowPopupAds, SharedPref::CanShowPauseAds, SharedPref::CanShowGameLossAds,
                               SharedPref::CanShowGameWinAds, SharedPref::RateCounter, SharedPref::iosNativeRate})
    EXPECT_NE(store.GetInt(key, -1), -1) << key;
  EXPECT_EQ(store.GetString(SharedPref::MyCountryCodeis, "unset"), "unset");
}

// The log file keeps every line at its level; the terminal of a default run shows only the start
// line and what the person who started the game must fix, and --verbose shows the whole log.
TEST(RagbrawlCommand, TheTerminalShowsTheStartAndProblemsAndVerboseShowsTheWholeLog) {
  test::TempDir dir;
  // The log's lines without their time stamps, as the terminal writes them.
  auto logLines = [](const std::filesystem::path& file) {
    std::vector<std::string> out;
    std::istringstream in(ReadFile(file));
    for (std::string line; std::getline(in, line);) out.push_back(line.substr(line.find(' ') + 1));
    return out;
  };
  auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  };
  const std::vector<std::string> run = {"--headless", "--frames", "600", "--seed", "7", "--config-url", "gopher://x"};

  std::vector<std::string> quietArgs = run;
  quietArgs.insert(quietArgs.end(), {"--data-dir", (dir.path() / "quiet").string()});
  Result quiet = Ragbrawl(quietArgs, dir.path());
  ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
  const std::vector<std::string> log = logLines(dir.path() / "quiet" / "ragbrawl.log");
  // The game's own diagnostics keep their level in the file: the remote document it read is an
  // error line by design, the advert service's news an info line.
  auto holds = [&](const std::vector<std::string>& in, std::string_view start) {
    return std::any_of(in.begin(), in.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
  };
  EXPECT_TRUE(holds(log, "error: Final PLIST IS:")) << ReadFile(dir.path() / "quiet" / "ragbrawl.log");
  EXPECT_TRUE(holds(log, "info: Ads SDK initialized"));
  const std::vector<std::string> shown = lines(quiet.err);
  ASSERT_EQ(shown.size(), 2u) << quiet.err;
  EXPECT_EQ(shown[0].rfind("error: --config-url: \"gopher://x\" is not", 0), 0u) << quiet.err;
  EXPECT_EQ(shown[1].rfind("info: Ragbrawl started: data in ", 0), 0u) << quiet.err;
  for (const std::string& l : shown) EXPECT_TRUE(holds(log, l)) << "the terminal's lines are in the log too: " << l;

  std::vector<std::string> verboseArgs = run;
  verboseArgs.insert(verboseArgs.end(), {"--verbose", "--data-dir", (dir.path() / "verbose").string()});
  Result verbose = Ragbrawl(verboseArgs, dir.path());
  ASSERT_EQ(verbose.exitCode, 0) << verbose.err;
  const std::vector<std::string> verboseLog = logLines(dir.path() / "verbose" / "ragbrawl.log");
  EXPECT_GT(verboseLog.size(), shown.size());
  EXPECT_EQ(lines(verbose.err), verboseLog);
}

// Progress, analytics and the log are the player's own, whatever the umask: every folder the
// game makes is 0700 and every file 0600, while a folder that was there keeps its mode.
TEST(RagbrawlCommand, TheDataFolderIsPrivateToThePlayer) {
  test::TempDir dir;
  namespace fs = std::filesystem;
  const auto shared = dir.path() / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  const auto data = shared / "nested" / "data";
  Result r = Ragbrawl({"--headless", "--seconds", "2", "--seed", "7", "--data-dir", data.string()}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;

  auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
  const auto privateFile = fs::perms::owner_read | fs::perms::owner_write;
  EXPECT_EQ(mode(shared), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  EXPECT_EQ(mode(shared / "nested"), fs::perms::owner_all);
  EXPECT_EQ(mode(data), fs::perms::owner_all);
  for (const char* name : {"store.db", "ragbrawl.log", "analytics.jsonl"}) EXPECT_TRUE(fs::exists(data / name)) << name;
  for (const auto& entry : fs::directory_iterator(data))
    EXPECT_EQ(mode(entry.path()), entry.is_directory() ? fs::perms::owner_all : privateFile) << entry.path();
}

}  // namespace
}  // namespace rb

// The ragbrawl executable as a player or a script starts it.
#include <gtest/gtest.h>

#include <algorithm>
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
  for (const char* option : {"--headless", "--data-dir", "--settings", "--config-url", "--seed", "--seconds", "--frames"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;

  Result version = Ragbrawl({"--version"}, dir.path());
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "ragbrawl 0.1.0\n");

  const std::vector<std::vector<std::string>> bad = {
      {"--no-such-option"}, {"--seed", "twelve"}, {"--seconds", "-1"}, {"--settings", "/no/such/file.json"}, {"--frames"}};
  for (const auto& args : bad) {
    Result r = Ragbrawl(args, dir.path());
    EXPECT_EQ(r.exitCode, 2) << args[0];
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// The shipped settings run offline: the configuration documents come from assets/, the
// switches and rate values are stored, and with no lookup service the country stays unknown.
TEST(RagbrawlCommand, HeadlessRunStoresTheShippedConfigurationAndExitsCleanly) {
  test::TempDir dir;
  const auto data = dir.path() / "data";
  Result r = Ragbrawl({"--headless", "--seconds", "2", "--seed", "7", "--data-dir", data.string()}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(data / "ragbrawl.log"));
  EXPECT_NE(ReadFile(data / "ragbrawl.log").find("Ragbrawl started"), std::string::npos);

  Database db(data / "store.db");
  SqliteStore store(db);
  for (std::string_view key : {SharedPref::CanShowPopupAds, SharedPref::CanShowPauseAds, SharedPref::CanShowGameLossAds,
                               SharedPref::CanShowGameWinAds, SharedPref::RateCounter, SharedPref::iosNativeRate})
    EXPECT_NE(store.GetInt(key, -1), -1) << key;
  EXPECT_EQ(store.GetString(SharedPref::MyCountryCodeis, "unset"), "unset");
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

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

}  // namespace
}  // namespace rb

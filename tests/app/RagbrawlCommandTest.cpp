// The ragbrawl executable as a player or a script starts it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Database.h"
#include "engine/SqliteStore.h"
#include "game/core/SharedPref.h"
#include "support/SceneFixture.h"

extern char** environ;

namespace rb {
namespace {

struct Result {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs build/app/ragbrawl with `args`, its output captured in files of `dir`.
Result Ragbrawl(const std::vector<std::string>& args, const std::filesystem::path& dir) {
  std::vector<std::string> all = {std::string(RAGBRAWL_BINARY_DIR) + "/app/ragbrawl"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto outFile = dir / "stdout.txt", errFile = dir / "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  Result r;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  r.out = ReadAll(outFile);
  r.err = ReadAll(errFile);
  return r;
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
  EXPECT_NE(ReadAll(data / "ragbrawl.log").find("Ragbrawl started"), std::string::npos);

  Database db(data / "store.db");
  SqliteStore store(db);
  for (std::string_view key : {SharedPref::CanShowPopupAds, SharedPref::CanShowPauseAds, SharedPref::CanShowGameLossAds,
                               SharedPref::CanShowGameWinAds, SharedPref::RateCounter, SharedPref::iosNativeRate})
    EXPECT_NE(store.GetInt(key, -1), -1) << key;
  EXPECT_EQ(store.GetString(SharedPref::MyCountryCodeis, "unset"), "unset");
}

}  // namespace
}  // namespace rb

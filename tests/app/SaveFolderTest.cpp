// The data folder as players leave it: held by another copy of the game, or holding a save they
// edited by hand.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/services/DataFolderLock.h"
#include "engine/services/Database.h"
#include "engine/services/SqliteStore.h"
#include "game/core/SharedPref.h"
#include "support/RagbrawlProcess.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

namespace fs = std::filesystem;

int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

TEST(SaveFolder, OneGamePerDataFolder) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> before;
    bool held;  // another copy holds the folder while this one starts
    int exitCode;
    const char* error;  // on the terminal
  };
  const Case cases[] = {
      {"another copy plays on it", [](const fs::path&) {}, true, 4, "is in use: another copy of the game (process "},
      {"the lock file of a copy that was killed",
       [](const fs::path& data) { std::ofstream(data / "ragbrawl.lock") << "99999\n"; }, false, 0, ""},
      {"a FIFO in the lock file's place",
       [](const fs::path& data) { ASSERT_EQ(mkfifo((data / "ragbrawl.lock").c_str(), 0600), 0); }, false, 0,
       "cannot be locked (the lock file is not a regular file)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const fs::path data = dir.path() / "data";
    fs::create_directories(data);
    c.before(data);
    std::optional<DataFolderLock> other;
    if (c.held) {
      other.emplace(data);
      ASSERT_EQ(other->result(), DataFolderLock::Result::Held);
    }
    const test::ProcessResult r = test::RunRagbrawl(
        {"--headless", "--autoplay", "--fights", "1", "--seed", "3", "--mode", "ragdoll", "--data-dir", data.string()},
        dir.path());
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    if (c.held) {
      EXPECT_NE(r.err.find(std::to_string(getpid())), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(data.string()), std::string::npos) << r.err;
      EXPECT_EQ(Lines(r.err), 1) << r.err;
      EXPECT_EQ(r.out, "");
      EXPECT_FALSE(fs::exists(data / "store.db")) << "the second copy opened the save";
      EXPECT_FALSE(fs::exists(data / "ragbrawl.log")) << "the second copy wrote to the folder's log";
    } else {
      EXPECT_NE(r.out.find("fight=1 "), std::string::npos) << r.out;
    }
  }
  // The lock goes with the run that held it.
  test::TempDir dir;
  { DataFolderLock first(dir.path()); }
  DataFolderLock again(dir.path());
  EXPECT_EQ(again.result(), DataFolderLock::Result::Held);
  DataFolderLock second(dir.path());
  EXPECT_EQ(second.result(), DataFolderLock::Result::InUse);
}

// Saves edited by hand still play: a fighter the roster does not have is fighter 0, a balance
// or a count at the limit of int stays there after a win, an earning bonus no purchase could
// give is brought back to what the upgrades can give. What the store holds after one fight.
TEST(SaveFolder, HandEditedSavesStillPlay) {
  constexpr int kMax = std::numeric_limits<int>::max();
  struct Edit {
    std::string_view key;
    int value;
  };
  struct Case {
    const char* mode;
    std::vector<Edit> edits;
    std::string_view key;  // read after the fight
    int low, high;         // its range then
    bool mended;           // the first edit is out of the game's range: one line says so
  };
  const Case cases[] = {
      {"ragdoll", {{SharedPref::CurrentCharacterIndex, 999}}, SharedPref::CurrentCharacterIndex, 0, 0, true},
      {"angle", {{SharedPref::CurrentCharacterIndex, 999}}, SharedPref::CurrentCharacterIndex, 0, 0, true},
      {"ninja", {{SharedPref::CurrentCharacterIndex, -7}}, SharedPref::CurrentCharacterIndex, 0, 0, true},
      {"ragdoll", {{SharedPref::Coins, kMax - 20}}, SharedPref::Coins, kMax, kMax, false},
      {"ragdoll", {{SharedPref::Coins, -500}}, SharedPref::Coins, 30, 300, true},
      {"ragdoll", {{SharedPref::Level, kMax}, {SharedPref::winCount, kMax}}, SharedPref::Level, kMax, kMax, false},
      {"ragdoll", {{SharedPref::winCount, kMax}}, SharedPref::winCount, kMax, kMax, false},
      {"ragdoll", {{SharedPref::EarningMultiplier, kMax}}, SharedPref::Coins, 30, 5000, true},
      {"ragdoll",
       {{SharedPref::HealthLevel, -3}, {SharedPref::DamageLevel, kMax}},
       SharedPref::DamageLevel,
       2,
       1000,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::string(c.edits.front().key) + "=" +
                 std::to_string(c.edits.front().value));
    test::TempDir dir;
    const fs::path data = dir.path() / "data";
    {
      Database db(data / "store.db");
      SqliteStore store(db);
      for (const Edit& e : c.edits) store.SetInt(e.key, e.value);
    }
    const test::ProcessResult r = test::RunRagbrawl(
        {"--headless", "--autoplay", "--fights", "1", "--seed", "3", "--mode", c.mode, "--data-dir", data.string()},
        dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("fight=1 "), std::string::npos) << "no fight was played: " << r.out;
    EXPECT_NE(r.out.find(std::string("mode=") + c.mode), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("error:"), std::string::npos) << "a mended value is the log's business only: " << r.err;
    Database db(data / "store.db");
    SqliteStore store(db);
    const int after = store.GetInt(c.key, -1);
    EXPECT_GE(after, c.low) << c.key;
    EXPECT_LE(after, c.high) << c.key;
    const std::string log = test::ReadFile(data / "ragbrawl.log");
    EXPECT_EQ(log.find("Stored " + std::string(c.edits.front().key) + " ") != std::string::npos, c.mended)
        << "one line says what was mended";
  }
}

}  // namespace
}  // namespace rb

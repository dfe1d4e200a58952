#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <thread>

#include "engine/services/Database.h"
#include "engine/services/SqliteStore.h"
#include "support/FaultyDisk.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

using test::LogCapture;
using test::TempDir;

// A store on a file in a fresh folder that can be closed and opened again like a restart.
class SqliteStoreTest : public ::testing::Test {
 protected:
  SqliteStoreTest() { Open(); }

  void Open(std::string vfs = {}) {
    store.reset();
    db.reset();
    db = std::make_unique<Database>(file, std::move(vfs));
    store = std::make_unique<SqliteStore>(*db);
  }
  void Close() {
    store.reset();
    db.reset();
  }
  std::vector<std::filesystem::path> MovedAsideFiles() const {
    std::vector<std::filesystem::path> out;
    for (auto& e : std::filesystem::directory_iterator(file.parent_path()))
      if (e.path().filename().string().rfind("store.db.corrupt-", 0) == 0) out.push_back(e.path());
    return out;
  }

  TempDir dir;
  LogCapture log;
  std::filesystem::path file = dir.path() / "saves" / "store.db";
  std::unique_ptr<Database> db;
  std::unique_ptr<SqliteStore> store;
};

// Runs `body` in a child process without root's power to write anyway; returns what it reports.
std::string RunUnprivileged(const std::function<std::string()>& body) {
  int out[2];
  if (pipe(out) != 0) return "no pipe";
  pid_t child = fork();
  if (child < 0) return "no fork";
  if (child == 0) {
    close(out[0]);
    std::string result;
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) result = "could not drop root";
    if (result.empty()) result = body();
    (void)!write(out[1], result.data(), result.size());
    _exit(0);
  }
  close(out[1]);
  std::string result;
  char buf[256];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) result.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status)) result += " (the child did not finish)";
  return result;
}

TEST_F(SqliteStoreTest, EveryTypeSurvivesAReopen) {
  store->SetInt("Coins", 1234);
  store->SetInt("Negative", std::numeric_limits<int>::min());
  store->SetFloat("PlayerPower", 12.5f);
  store->SetFloat("Tiny", 1.1754944e-38f);
  store->SetString("PlayerName", "Zoë “the fist” 🥊");
  store->SetString("Empty", "");
  store->SetInt("Coins", 1240);  // the later write wins
  Open();

  EXPECT_TRUE(db->onDisk());
  EXPECT_EQ(store->GetInt("Coins"), 1240);
  EXPECT_EQ(store->GetInt("Negative", 7), std::numeric_limits<int>::min());
  EXPECT_EQ(store->GetFloat("PlayerPower"), 12.5f);
  EXPECT_EQ(store->GetFloat("Tiny"), 1.1754944e-38f);
  EXPECT_EQ(store->GetString("PlayerName"), "Zoë “the fist” 🥊");
  EXPECT_EQ(store->GetString("Empty", "Player"), "");
  EXPECT_EQ(store->size(), 6u);
  EXPECT_TRUE(log.errors.empty());
}

TEST_F(SqliteStoreTest, MissingKeysAndOtherTypesReadTheDefault) {
  store->SetInt("AnInt", 5);
  store->SetFloat("AFloat", 2.5f);
  store->SetString("AString", "true");
  for (int pass = 0; pass < 2; ++pass) {  // from the cache, then from the file
    SCOPED_TRACE(pass == 0 ? "before reopen" : "after reopen");
    EXPECT_EQ(store->GetInt("Missing", 100), 100);
    EXPECT_EQ(store->GetInt("Missing"), 0);
    EXPECT_EQ(store->GetFloat("Missing"), 0.0f);
    EXPECT_EQ(store->GetString("Missing", "Player"), "Player");
    EXPECT_EQ(store->GetInt("AFloat", -1), -1);
    EXPECT_EQ(store->GetInt("AString", -1), -1);
    EXPECT_EQ(store->GetFloat("AnInt", -1.0f), -1.0f);
    EXPECT_EQ(store->GetString("AnInt", "d"), "d");
    Open();
  }
}

TEST_F(SqliteStoreTest, FamilyKeysAndHostileKeysAreStoredLiterally) {
  const std::vector<std::pair<std::string, int>> keys = {
      {"CharacterUnlock3", 1},
      {"CharacterUnlock13", 2},
      {"CharacterUnlockAdCount3", 3},
      {"CharacterUnlockAdCount13", 4},
      {"it's", 5},
      {"\"quoted\"", 6},
      {"x'); DROP TABLE prefs; --", 7},
      {"%_*", 8},
      {std::string("nul\0inside", 10), 9},
  };
  for (auto& [key, value] : keys) store->SetInt(key, value);
  Open();
  for (auto& [key, value] : keys) EXPECT_EQ(store->GetInt(key, -1), value) << key;
  EXPECT_EQ(store->size(), keys.size());
  EXPECT_EQ(store->GetInt("CharacterUnlock", -1), -1);
  EXPECT_EQ(store->GetInt("CharacterUnlock1", -1), -1);
  EXPECT_EQ(store->GetInt("nul", -1), -1);
  EXPECT_TRUE(log.errors.empty());
}

TEST_F(SqliteStoreTest, ASettledWriteSurvivesAKilledProcess) {
  Close();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    Database childDb(file);
    SqliteStore childStore(childDb);
    childStore.SetInt("Coins", 777);
    childStore.SetString("PolicyPopupApear", "true");
    childStore.Settle();
    char done = 1;
    (void)!write(ready[1], &done, 1);
    // Wait to be killed: nothing after the set gets a chance to close or flush anything.
    for (;;) pause();
  }
  close(ready[1]);
  char done = 0;
  ASSERT_EQ(read(ready[0], &done, 1), 1);
  close(ready[0]);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));

  Open();
  EXPECT_EQ(store->GetInt("Coins"), 777);
  EXPECT_EQ(store->GetString("PolicyPopupApear"), "true");
  EXPECT_TRUE(MovedAsideFiles().empty());
}

TEST_F(SqliteStoreTest, ADamagedFileIsMovedAsideAndTheStoreStartsFresh) {
  store->SetInt("Coins", 50);
  Close();
  // Every size matters: SQLite reads files shorter than a page differently from longer ones.
  for (std::size_t size : {std::size_t{16}, std::size_t{700}, std::size_t{8192}}) {
    SCOPED_TRACE(size);
    for (auto& old : MovedAsideFiles()) std::filesystem::remove(old);
    std::filesystem::remove(std::filesystem::path(file.string() + "-wal"));
    std::filesystem::remove(std::filesystem::path(file.string() + "-shm"));
    std::string garbage(size, '\0');
    for (std::size_t i = 0; i < size; ++i) garbage[i] = static_cast<char>((i * 131 + 7) % 251);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << garbage;
    log.errors.clear();

    Open();
    EXPECT_TRUE(db->onDisk());
    EXPECT_EQ(store->size(), 0u);
    EXPECT_EQ(store->GetInt("Coins", -1), -1);
    auto aside = MovedAsideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(db->movedAside(), aside.front());
    EXPECT_EQ(std::filesystem::file_size(aside.front()), size);  // kept as it was, for inspection
    EXPECT_EQ(log.CountErrors("could not be read"), 1);
    EXPECT_TRUE(log.HasError(aside.front().string()));

    // The fresh file works and lasts.
    store->SetInt("Coins", 60);
    Open();
    EXPECT_EQ(store->GetInt("Coins"), 60);
    Close();
  }
}

TEST_F(SqliteStoreTest, AWriteProtectedFileIsLeftAloneAndReadIntoMemory) {
  store->SetInt("Coins", 50);
  Close();
  // Fold the write-ahead log into the main file so the file alone holds the data.
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    sqlite3_exec(raw, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
  }
  chmod(file.c_str(), 0444);
  chmod(file.parent_path().c_str(), 0777);
  chmod(dir.path().c_str(), 0777);

  std::string failure = RunUnprivileged([&]() -> std::string {
    Open();
    if (db->onDisk()) return "the write-protected file was opened for writing";
    if (!MovedAsideFiles().empty()) return "the file was moved aside";
    if (store->GetInt("Coins") != 50) return "the file's contents were not read";
    store->SetInt("Coins", 70);
    if (store->GetInt("Coins") != 70) return "a set was not kept for the run";
    if (log.CountErrors("write-protected") != 1) return "no single error line names the cause";
    Close();
    return "";
  });
  EXPECT_EQ(failure, "");

  chmod(file.c_str(), 0644);
  Open();
  EXPECT_TRUE(db->onDisk());
  EXPECT_EQ(store->GetInt("Coins"), 50);
  EXPECT_TRUE(MovedAsideFiles().empty());
}

TEST_F(SqliteStoreTest, ValuesOfTheWrongStoredTypeAreIgnoredWithOneLine) {
  store->SetInt("Good", 1);
  store->SetInt("Big", 1);
  store->SetString("Text", "x");
  store->Settle();
  // What another tool (or an older build) could leave in the table.
  auto update = db->Prepare("UPDATE prefs SET value = ?2 WHERE key = ?1");
  ASSERT_TRUE(update.Bind(1, "Big").Bind(2, std::int64_t{1} << 40).Run());
  ASSERT_TRUE(update.Bind(1, "Text").Bind(2, 3.5).Run());
  Open();

  EXPECT_EQ(store->GetInt("Good"), 1);
  EXPECT_EQ(store->GetInt("Big", -1), -1);
  EXPECT_EQ(store->GetString("Text", "d"), "d");
  EXPECT_EQ(log.CountErrors("2 stored value(s) do not match their type"), 1);
}

// What each fault does to a player at level 4 with 180 coins who goes on playing (level 5, 190
// coins) while it lasts, and what is on the disk at the next start once the fault is gone.
// Only SQLite's verdict of damage moves the file aside; every other fault keeps it untouched.
TEST_F(SqliteStoreTest, StoreFaultsAndWhatSurvivesThem) {
  enum class When { AtOpen, DuringPlay };
  struct Case {
    const char* name;
    When when;
    std::function<void(test::FaultyDisk&)> fault;
    bool movedAside;
    bool onDisk;            // the run writes to the file (else: in memory)
    int levelInRun;         // Level read at the start of the faulty run
    int levelAtRestart;     // Level at the next start, the fault removed
    const char* errorLine;  // what the single error line says
    bool writtenLater;      // what the run set reaches the file once the fault is gone
  };
  using Disk = test::FaultyDisk;
  const Case cases[] = {
      {"disk fills during play", When::DuringPlay, [](Disk& disk) { disk.FailWrites(SQLITE_FULL); }, false, true, 4, 5,
       "progress cannot be written", true},
      {"I/O error on write during play", When::DuringPlay, [](Disk& disk) { disk.FailWrites(SQLITE_IOERR_WRITE); },
       false, true, 4, 5, "progress cannot be written", true},
      {"disk full at start", When::AtOpen, [](Disk& disk) { disk.FailWrites(SQLITE_FULL); }, false, true, 4, 5,
       "progress cannot be written", true},
      // What a full disk does to a WAL database at open: its shared memory cannot be made. The
      // file alone is read, and the run's progress written once there is room.
      {"disk full at start, no room for the shared memory", When::AtOpen,
       [](Disk& disk) { disk.FailSharedMemory(SQLITE_IOERR_SHMSIZE); }, false, false, 4, 5,
       "written to the file as soon as it can be used", true},
      // The run could not read the file, so it starts empty and must never write over it.
      {"I/O error on read at start", When::AtOpen, [](Disk& disk) { disk.FailReads(SQLITE_IOERR_READ); }, false, false,
       0, 4, "in memory only", false},
      {"file cannot be opened", When::AtOpen, [](Disk& disk) { disk.FailOpens(SQLITE_CANTOPEN); }, false, false, 0, 4,
       "in memory only", false},
      {"a FIFO in place of the file", When::AtOpen,
       [this](Disk&) {
         Close();
         std::filesystem::rename(file, file.string() + ".kept");
         ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
       },
       false, false, 0, 4, "not a regular file", false},
      {"damaged header", When::AtOpen,
       [this](Disk&) {
         Close();
         std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
         f.write("Not SQLite at all", 16);
       },
       true, true, 0, 5, "could not be read", false},
      {"file cut short", When::AtOpen,
       [this](Disk&) {
         Close();
         // Fold the journal in first, so the cut file is all there is.
         sqlite3* raw = nullptr;
         sqlite3_open(file.c_str(), &raw);
         sqlite3_exec(raw, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
         sqlite3_close(raw);
         std::filesystem::resize_file(file, 4096 + 100);
       },
       true, true, 0, 5, "could not be read", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Close();
    std::filesystem::remove_all(file.parent_path());
    test::FaultyDisk disk;
    Open(test::FaultyDisk::kVfsName);
    store->SetInt("Level", 4);
    store->SetInt("Coins", 180);
    store->Settle();
    log.errors.clear();
    log.infos.clear();
    log.shown.clear();

    if (c.when == When::AtOpen) {
      c.fault(disk);
      Open(test::FaultyDisk::kVfsName);
    } else {
      c.fault(disk);
    }
    EXPECT_EQ(MovedAsideFiles().size(), c.movedAside ? 1u : 0u);
    EXPECT_EQ(db->onDisk(), c.onDisk);
    EXPECT_EQ(store->GetInt("Level"), c.levelInRun);
    // Playing on: every set is kept for the run, and the cause is told once.
    for (int coins = 181; coins <= 190; ++coins) store->SetInt("Coins", coins);
    store->SetInt("Level", 5);
    store->Settle();
    EXPECT_EQ(store->GetInt("Level"), 5);
    EXPECT_EQ(store->GetInt("Coins"), 190);
    EXPECT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.CountErrors(c.errorLine), 1) << (log.errors.empty() ? "" : log.errors.front());
    EXPECT_EQ(log.shown, log.errors) << "progress at risk is told on the terminal, not only in the log";

    // Space is freed (or the fault goes away): what the run still holds reaches the file at
    // the next retry, without another set.
    disk.Clear();
    if (c.writtenLater) {
      EXPECT_GT(store->unwritten(), 0u);
      store->Poll();
      store->AwaitWriter();
      EXPECT_EQ(store->unwritten(), 0u);
      EXPECT_TRUE(db->onDisk());
    } else {
      store->Poll();
      store->AwaitWriter();
      EXPECT_EQ(db->onDisk(), c.onDisk) << "a run that could not read the file went back to it";
    }
    if (std::filesystem::is_fifo(file)) {
      std::filesystem::remove(file);
      std::filesystem::rename(file.string() + ".kept", file);
    }
    Open();
    EXPECT_TRUE(db->onDisk());
    EXPECT_EQ(store->GetInt("Level"), c.levelAtRestart);
    EXPECT_EQ(store->GetInt("Coins"), c.levelAtRestart == 5 ? 190 : c.levelAtRestart == 4 ? 180 : 0);
  }
}

// Progress that cannot reach the disk: the player is told why while it lasts (the game shows it),
// nothing waits for the disk or for a lock, and as the run ends it says again what was lost, or
// nothing when the disk took it after all.
TEST_F(SqliteStoreTest, WhatARunSaysOfProgressItCannotSave) {
  struct Case {
    const char* name;
    std::function<void(test::FaultyDisk&, sqlite3*)> fault, mend;
    const char* reason;
    bool lostAtExit;
  };
  auto hold = [](test::FaultyDisk&, sqlite3* other) {
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO prefs VALUES ('Theirs', 'int', 1)", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
  };
  auto release = [](test::FaultyDisk&, sqlite3* other) {
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  };
  const Case cases[] = {
      {"disk full for the whole run", [](test::FaultyDisk& d, sqlite3*) { d.FailWrites(SQLITE_FULL); },
       [](test::FaultyDisk&, sqlite3*) {}, "the disk is full", true},
      {"disk full, then room again", [](test::FaultyDisk& d, sqlite3*) { d.FailWrites(SQLITE_FULL); },
       [](test::FaultyDisk& d, sqlite3*) { d.Clear(); }, "the disk is full", false},
      {"another program holds the save's write lock", hold, release, "the save file is in use by another program",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Close();
    std::filesystem::remove_all(file.parent_path());
    test::FaultyDisk disk;
    Open(test::FaultyDisk::kVfsName);
    store->SetInt("Coins", 180);
    store->Settle();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    log.errors.clear();
    EXPECT_EQ(store->unsavedReason(), "");

    c.fault(disk, other);
    store->SetInt("Coins", 190);
    store->Settle();
    EXPECT_EQ(store->GetInt("Coins"), 190);
    EXPECT_EQ(store->unsavedReason(), c.reason);
    EXPECT_EQ(disk.sleeps(), 0) << "a write waited for the lock";
    c.mend(disk, other);
    store->Poll();
    Close();
    sqlite3_close(other);
    EXPECT_EQ(log.CountErrors(std::string("the progress of this run was not saved (") + c.reason + ")"),
              c.lostAtExit ? 1 : 0);
    disk.Clear();
    Open();
    EXPECT_EQ(store->GetInt("Coins"), c.lostAtExit ? 180 : 190);
  }
}

// A disk that takes long to sync (a full write cache, a network folder) never holds up a set, a
// read or the next set: the store's writer waits for it, and the file gets everything once it
// answers.
TEST_F(SqliteStoreTest, ASlowDiskNeverHoldsUpTheGame) {
  test::FaultyDisk disk;
  Open(test::FaultyDisk::kVfsName);
  store->SetInt("Coins", 100);
  store->Settle();
  disk.HoldSyncs();
  store->SetInt("Coins", 130);
  store->SetInt("Level", 1);  // while the writer still waits on the disk
  {
    Store::Batch batch(*store);
    store->SetInt("Level", 2);
    store->SetFloat("OpponentPower", 5.0f);
  }
  store->Poll();
  EXPECT_EQ(store->GetInt("Coins"), 130);
  EXPECT_EQ(store->GetInt("Level"), 2);
  EXPECT_GT(store->unwritten(), 0u);
  for (int i = 0; i < 500 && test::FaultyDisk::syncsWaiting() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(test::FaultyDisk::syncsWaiting(), 1) << "the writer is not the one waiting on the disk";
  EXPECT_FALSE(test::FaultyDisk::syncHeldTooLong()) << "a set waited for the disk";
  disk.ReleaseSyncs();
  store->Settle();
  EXPECT_EQ(store->unwritten(), 0u);
  EXPECT_FALSE(test::FaultyDisk::syncHeldTooLong());
  Open();
  EXPECT_EQ(store->GetInt("Coins"), 130);
  EXPECT_EQ(store->GetInt("Level"), 2);
  EXPECT_EQ(store->GetFloat("OpponentPower"), 5.0f);
}

// Every table and row of a save file and its format number, read without changing anything.
std::string Contents(const std::filesystem::path& file) {
  sqlite3* raw = nullptr;
  std::string out;
  if (sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return "cannot open";
  auto each = [&](const std::string& sql, const std::function<void(sqlite3_stmt*)>& row) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &st, nullptr) == SQLITE_OK)
      while (sqlite3_step(st) == SQLITE_ROW) row(st);
    sqlite3_finalize(st);
  };
  each("PRAGMA user_version", [&](sqlite3_stmt* st) { out += "format " + std::to_string(sqlite3_column_int(st, 0)); });
  std::vector<std::string> tables;
  each("SELECT name, sql FROM sqlite_master WHERE type = 'table' ORDER BY name", [&](sqlite3_stmt* st) {
    tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    out += "\n" + std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
  });
  for (const std::string& t : tables)
    each("SELECT * FROM \"" + t + "\" ORDER BY 1", [&](sqlite3_stmt* st) {
      out += "\n" + t + ":";
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const unsigned char* v = sqlite3_column_text(st, c);
        out += std::string(" ") + (v ? reinterpret_cast<const char*>(v) : "NULL");
      }
    });
  sqlite3_close(raw);
  return out;
}

// Saves of other versions of the game, as a player at level 4 with 180 coins has them: what this
// version reads from each, whether it keeps playing on the file, and what the file holds after a
// run that won a fight (level 5, 190 coins) and ended.
TEST_F(SqliteStoreTest, SavesOfOtherVersions) {
  enum class After { Written, Untouched };
  struct Case {
    const char* name;
    const char* sql;  // run on a format-1 save holding Level 4 and Coins 180
    bool onDisk;
    int levelInRun;
    After after;
    int formatAfter;
    const char* line;  // the error line of the start; empty when none
  };
  const Case cases[] = {
      {"a save from before the format was numbered", "PRAGMA user_version = 0", true, 4, After::Written, 1, ""},
      {"a same-format save with a column and a table more",
       "ALTER TABLE prefs ADD COLUMN synced INTEGER DEFAULT 7; UPDATE prefs SET synced = 8 WHERE key = 'Level';"
       "CREATE TABLE cloud (id INTEGER); INSERT INTO cloud VALUES (42)",
       true, 4, After::Written, 1, ""},
      {"a newer save with a column and a table more",
       "ALTER TABLE prefs ADD COLUMN synced INTEGER DEFAULT 7; CREATE TABLE cloud (id INTEGER); "
       "INSERT INTO cloud VALUES (42); PRAGMA user_version = 2",
       false, 4, After::Untouched, 2, "newer version of the game: save format 2,"},
      {"a newer save whose prefs this version cannot read",
       "DROP TABLE prefs; CREATE TABLE prefs (name TEXT, number INTEGER); INSERT INTO prefs VALUES ('Level', 9);"
       "PRAGMA user_version = 3",
       false, 0, After::Untouched, 3, "newer version of the game: save format 3,"},
      {"a prefs table of a shape this version cannot write",
       "DROP TABLE prefs; CREATE TABLE prefs (name TEXT, number INTEGER); INSERT INTO prefs VALUES ('Level', 9)", false,
       0, After::Untouched, 1, "cannot write"},
      {"a column more that a new row cannot leave empty",
       "ALTER TABLE prefs ADD COLUMN owner TEXT NOT NULL DEFAULT 'x';"
       "CREATE TABLE p2 (key TEXT PRIMARY KEY NOT NULL, type TEXT, value, owner TEXT NOT NULL);"
       "INSERT INTO p2 SELECT key, type, value, owner FROM prefs; DROP TABLE prefs; ALTER TABLE p2 RENAME TO prefs",
       false, 0, After::Untouched, 1, "cannot write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Close();
    std::filesystem::remove_all(file.parent_path());
    Open();
    store->SetInt("Level", 4);
    store->SetInt("Coins", 180);
    store->Settle();
    ASSERT_TRUE(db->Exec(c.sql));
    Close();
    const std::string before = Contents(file);
    log.errors.clear();

    Open();
    EXPECT_EQ(db->onDisk(), c.onDisk);
    EXPECT_TRUE(MovedAsideFiles().empty()) << "only a damaged save is moved aside";
    EXPECT_EQ(store->GetInt("Level"), c.levelInRun);
    if (*c.line) {
      EXPECT_EQ(log.CountErrors(c.line), 1) << (log.errors.empty() ? "" : log.errors.front());
      EXPECT_EQ(log.CountErrors("left as it is"), 1);
      EXPECT_FALSE(store->unsavedReason().empty());
    } else {
      EXPECT_TRUE(log.errors.empty()) << log.errors.front();
      EXPECT_EQ(store->unsavedReason(), "");
    }
    store->SetInt("Level", 5);
    store->SetInt("Coins", 190);
    EXPECT_EQ(store->GetInt("Coins"), 190);
    Close();

    const std::string after = Contents(file);
    EXPECT_NE(after.find("format " + std::to_string(c.formatAfter)), std::string::npos) << after;
    if (c.after == After::Untouched) {
      EXPECT_EQ(after, before);
      EXPECT_EQ(log.CountErrors("the progress of this run was not saved"), 1) << "told again at the end";
    } else {
      EXPECT_NE(after.find("prefs: Level int 5"), std::string::npos) << after;
      EXPECT_NE(after.find("prefs: Coins int 190"), std::string::npos) << after;
      // What a newer build keeps beside the values is still there.
      if (before.find("cloud") != std::string::npos) {
        EXPECT_NE(after.find("prefs: Level int 5 8"), std::string::npos) << after;
        EXPECT_NE(after.find("cloud: 42"), std::string::npos) << after;
      }
    }
  }
}

// Other users of the save file (the reminders) write through plain statements: a full disk is
// told once, not once per row, and again only after a write has succeeded in between.
TEST_F(SqliteStoreTest, StatementsFailingTheSameWayAreToldOnce) {
  test::FaultyDisk disk;
  Open(test::FaultyDisk::kVfsName);
  ASSERT_TRUE(db->Exec("CREATE TABLE rows (n INTEGER)"));
  auto insert = [&](int n) { return db->Prepare("INSERT INTO rows (n) VALUES (?1)").Bind(1, n).Run(); };
  disk.FailWrites(SQLITE_FULL);
  for (int n = 0; n < 5; ++n) EXPECT_FALSE(insert(n));
  EXPECT_EQ(log.errors.size(), 1u);
  disk.Clear();
  EXPECT_TRUE(insert(5));
  disk.FailWrites(SQLITE_FULL);
  EXPECT_FALSE(insert(6));
  EXPECT_EQ(log.errors.size(), 2u);
}

TEST_F(SqliteStoreTest, FilesOfTheSaveArePrivateToThePlayer) {
  store->SetInt("Coins", 1);
  auto mode = [](const std::filesystem::path& p) {
    return std::filesystem::status(p).permissions() & std::filesystem::perms::all;
  };
  EXPECT_EQ(mode(file.parent_path()), std::filesystem::perms::owner_all);
  // The save kept elsewhere through a link the player made, its target not there yet.
  const std::filesystem::path elsewhere = dir.path() / "elsewhere" / "save.db";
  std::filesystem::create_directories(elsewhere.parent_path());
  const std::filesystem::path linked = dir.path() / "linked" / "store.db";
  std::filesystem::create_directories(linked.parent_path());
  std::filesystem::create_symlink(elsewhere, linked);
  Database linkedDb(linked);
  SqliteStore linkedStore(linkedDb);
  linkedStore.SetInt("Coins", 1);
  EXPECT_TRUE(linkedDb.onDisk());
  EXPECT_TRUE(std::filesystem::is_symlink(linked)) << "the player's link stays";
  for (const std::filesystem::path& base : {file, elsewhere}) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
      std::filesystem::path f = base.string() + suffix;
      ASSERT_TRUE(std::filesystem::exists(f)) << f;
      EXPECT_EQ(mode(f), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write) << f;
    }
  }
}

}  // namespace
}  // namespace rb

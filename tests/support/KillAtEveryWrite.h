// A change of the save killed at every moment it touches the disk: `change` runs in a child
// process on the real store over the faulty disk, killed (SIGKILL) just before its first write
// or sync, then in a fresh child just before its second, and so on until a child finishes. What
// the save holds after each child is read back with the default disk.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/services/Database.h"
#include "engine/services/SqliteStore.h"
#include "platform/Store.h"
#include "support/FaultyDisk.h"

namespace rb::test {

// Every key and value of the save at `file`, as text.
inline std::map<std::string, std::string> SavedValues(const std::filesystem::path& file) {
  std::map<std::string, std::string> out;
  Database db(file);
  Database::Statement rows = db.Prepare("SELECT key, type, value FROM prefs");
  while (rows.Step()) out[rows.ColumnText(0)] = rows.ColumnText(1) + " " + rows.ColumnText(2);
  return out;
}

struct KillRun {
  bool killed;
  std::map<std::string, std::string> saved;
};

// `prepare` writes the save as it stands before the change (on the default disk, in this
// process); `change` runs in the child with the store installed.
inline std::vector<KillRun> KillAtEveryWrite(const std::filesystem::path& file,
                                             const std::function<void(Store&)>& prepare,
                                             const std::function<void()>& change) {
  std::vector<KillRun> runs;
  for (int n = 1; n < 1000; ++n) {
    std::filesystem::remove_all(file.parent_path());
    {
      Database db(file);
      SqliteStore store(db);
      prepare(store);
    }
    const pid_t child = fork();
    if (child < 0) break;
    if (child == 0) {
      FaultyDisk disk;
      Database db(file, FaultyDisk::kVfsName);
      SqliteStore store(db);
      Store::Install(&store);
      disk.KillBefore(n);
      change();
      store.Settle();
      // Finished: nothing after the change may touch the file, so the parent sees what it left.
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    runs.push_back({killed, SavedValues(file)});
    if (!killed) break;
  }
  return runs;
}

// Every kill left the save as it was before the change or as the change leaves it, never a part
// of it; `after` holds the values the change must have written (checked on the finished run).
inline void ExpectWholeOrNone(const std::vector<KillRun>& runs, const std::map<std::string, std::string>& before,
                              const std::map<std::string, std::string>& after) {
  ASSERT_GE(runs.size(), 2u) << "the change was never killed";
  ASSERT_FALSE(runs.back().killed) << "the change never finished";
  const auto& finished = runs.back().saved;
  for (const auto& [key, value] : after) {
    auto it = finished.find(key);
    EXPECT_TRUE(it != finished.end() && it->second == value) << key << " should be " << value;
  }
  for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
    const auto& saved = runs[i].saved;
    EXPECT_TRUE(saved == before || saved == finished)
        << "killed before disk operation " << i + 1 << " left a part of the change";
  }
  EXPECT_EQ(runs.front().saved, before) << "a kill before the first write kept nothing of the change";
}

}  // namespace rb::test

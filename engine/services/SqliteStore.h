// The persistent store on SQLite: table `prefs` (key text primary key, type 'int' | 'float' |
// 'string', value; columns a newer version adds are kept as they are). Reads are answered from a
// cache loaded at open and kept in step with every set, so they never touch the file.
//
// Writes go to the file on a thread of the store's own, so that a slow disk never holds up a
// frame: a set outside a Batch is handed to it at once (or, while it is busy with the last one,
// at the next set or Poll()), the sets of a Batch together at its end. Each hand-over is one
// transaction, so the file only ever holds what the game held at a moment between batches; a
// set reaches the disk within a frame or so of returning, and the store's end waits for all.
//
// A set the disk refuses (full, an I/O error) stays in the cache and is remembered as not
// written; one error line says so, and every later set and every Poll() tries the unwritten
// keys again, so the progress reaches the file as soon as the disk takes writes again. When the
// file could not be used at the start but its contents were read (Database::canReopen()), the
// sets of the run wait the same way while Poll() tries the file again. Whatever the run could
// not save is told once more as it ends. A `prefs` table of a shape this version cannot write
// is left untouched and the run kept in memory: it may be a newer version's, and it is the
// player's.
//
// Ownership: the store borrows the Database, which must outlive it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "engine/services/Database.h"
#include "platform/Store.h"

namespace rb {

class SqliteStore final : public Store {
 public:
  // Creates the table when missing and loads every stored value.
  explicit SqliteStore(Database& database);
  // Tries once more to write what is unwritten, and says so when progress is lost.
  ~SqliteStore() override;

  int GetInt(std::string_view key, int defaultValue = 0) const override;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const override;
  std::string GetString(std::string_view key, std::string_view defaultValue = "") const override;
  void SetInt(std::string_view key, int value) override;
  void SetFloat(std::string_view key, float value) override;
  void SetString(std::string_view key, std::string_view value) override;
  std::string unsavedReason() const override;

  // Number of keys held (for tests and diagnostics).
  std::size_t size() const { return cache_.size(); }
  // Keys set this run that the file does not hold yet (those being written included).
  std::size_t unwritten() const { return unwritten_.size() + (inFlight_ ? job_.count : 0); }

  // Called once per frame: takes the writer's answer, hands it what waits; after a refusal
  // tries again (or tries the file again) at most once a second.
  void Poll();
  // Waits for the write under way, then writes what waits and waits for that too: what the
  // file holds is then all this run set, unless the disk refuses.
  void Settle();
  // Waits for the write under way only, and takes its answer.
  void AwaitWriter() { FinishWrite(true); }

 protected:
  void BeginBatch() override { ++batchDepth_; }
  void EndBatch() override;

 private:
  using Value = std::variant<int, float, std::string>;
  template <class T>
  const T* Find(std::string_view key) const;
  void Write(std::string_view key, Value value);
  // Hands every unwritten key to the writer, unless it is busy or the keys must wait.
  void StartWrite();
  // Takes the writer's answer for the keys handed over: waiting for it when `wait`, else only
  // when it is there. Refused keys are unwritten again, and the refusal told once.
  void FinishWrite(bool wait);
  // The writer thread: one transaction per hand-over.
  void WriterLoop();
  void RunJob();
  // One statement of the transaction; SQLite's result code, its message in `error`.
  int WriteOne(const std::string& key, const Value& value, std::string* error);
  bool HasExpectedShape();
  // For a prefs table this version cannot write: leaves the file alone and keeps the run in
  // memory on a table of its own.
  void UseOwnTable();
  void Prepare();
  // Reads every stored value; `keepSet` leaves the keys set this run as the run has them.
  void Load(bool keepSet = false);

  struct Job {
    std::vector<std::pair<std::string, Value>> values;
    std::size_t count = 0;  // values in use; the rest keep their capacity for the next job
    int rc = 0;
    std::string error;
  };

  Database& db_;
  Database::Statement upsert_, begin_, commit_, rollback_;
  std::map<std::string, Value, std::less<>> cache_;
  std::set<std::string, std::less<>> unwritten_;
  // The last written key's node, kept for the next key to be marked: a write in the middle of a
  // level (the coins of a purchase) then takes no heap block for its mark.
  std::set<std::string, std::less<>>::node_type spareMark_;
  bool refusing_ = false;  // the disk refused the last attempt; told once until it takes writes
  int refusedCode_ = 0;    // SQLite's code for that refusal
  int batchDepth_ = 0;
  bool changedInMemory_ = false;  // a set went only to the memory database
  // Shared with the writer: `job_` is the writer's from a hand-over (jobReady_) until it says it
  // is done (jobDone_); the main thread takes it back under the mutex.
  Job job_;
  bool inFlight_ = false;  // main thread only: a job is out
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  bool jobReady_ = false, jobDone_ = false, stop_ = false;
  std::thread writer_;
  std::chrono::steady_clock::time_point nextRetry_{};
};

}  // namespace rb

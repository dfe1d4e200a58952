// The persistent store on SQLite: table `prefs` (key text primary key, type 'int' | 'float' |
// 'string', value; columns a newer version adds are kept as they are). Every set outside a
// Batch is its own committed transaction, so a write that returned survives the process being
// killed; the sets of a Batch are one transaction at its end. Reads are answered from a cache
// loaded at open and kept in step with every set, so they never touch the file.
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
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <variant>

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
  // Keys set this run that the file does not hold yet.
  std::size_t unwritten() const { return unwritten_.size(); }

  // Called once per frame: tries the unwritten keys (or the file) again, at most once a second.
  void Poll();

 protected:
  void BeginBatch() override { ++batchDepth_; }
  void EndBatch() override;

 private:
  using Value = std::variant<int, float, std::string>;
  template <class T>
  const T* Find(std::string_view key) const;
  void Write(std::string_view key, Value value);
  // Writes every unwritten key in one transaction; false (and none written) when the disk
  // refuses.
  bool WriteUnwritten();
  // One statement of the transaction; SQLite's result code, its message in `error`.
  int WriteOne(const std::string& key, const Value& value, std::string* error);
  bool HasExpectedShape();
  // For a prefs table this version cannot write: leaves the file alone and keeps the run in
  // memory on a table of its own.
  void UseOwnTable();
  void Prepare();
  // Reads every stored value; `keepSet` leaves the keys set this run as the run has them.
  void Load(bool keepSet = false);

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
  std::chrono::steady_clock::time_point nextRetry_{};
};

}  // namespace rb

// A small RAII wrapper over one SQLite file, shared by the persistent store and the
// notification service. Every statement outside an explicit transaction commits on its own, and
// the file runs in WAL mode with synchronous=FULL, so a write that returned survives a killed
// process (and a power loss).
//
// Only a file that SQLite reports as damaged (not a database, corrupt, or failing its quick
// check) is moved aside as "<name>.corrupt-<timestamp>" with one error line, and a fresh file
// takes its place. Any other failure says nothing about the player's progress: a full disk, an
// I/O error, a file that cannot be opened, one that is write-protected or held by another
// process, one written by a newer version of the game, or something that is not a regular file
// (a FIFO would block every read) leaves the file exactly as it is, and the run keeps its data
// in memory, starting from the file's contents when they can be read. The game never stops over
// its save file.
//
// The file's format is numbered in SQLite's user_version. A file of an older format is brought
// up to this one in place, in one transaction; one of a newer format is only read.
//
// Statements never wait for a lock another program holds on the file: they fail at once as
// busy, and their callers try again later, so a frame is never held up by the save file.
//
// Files the database creates are private to the user (0600, the folder 0700).
//
// Ownership: the Database owns the connection; Statements borrow it and must not outlive it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace rb {

class Database {
 public:
  // A prepared statement with parameters bound by position (1-based, as SQLite counts).
  class Statement {
   public:
    Statement() = default;
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool valid() const { return stmt_ != nullptr; }

    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, int value) { return Bind(index, static_cast<std::int64_t>(value)); }
    Statement& Bind(int index, double value);
    Statement& Bind(int index, std::string_view text);
    Statement& Bind(int index, const char* text) { return Bind(index, std::string_view(text)); }
    Statement& BindNull(int index);

    // Runs one step: true while a row is available. Errors are logged and end the run (false).
    bool Step();
    // Runs to completion; true when it finished without error.
    bool Run();
    // Runs to completion without logging: SQLITE_OK, or SQLite's result code with its message
    // in `error`. For callers that report a failure their own way.
    int TryRun(std::string* error = nullptr);
    // Ready to bind and run again; bindings are cleared.
    void Reset();

    enum class Kind { Integer, Real, Text, Blob, Null };
    Kind ColumnKind(int column) const;
    std::int64_t ColumnInt(int column) const;
    double ColumnDouble(int column) const;
    std::string ColumnText(int column) const;

   private:
    friend class Database;
    Statement(Database* owner, sqlite3_stmt* stmt) : owner_(owner), stmt_(stmt) {}
    Database* owner_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    bool failed_ = false;
  };

  // The format this version writes. Files from before the format was numbered read as 0.
  static constexpr int kFormat = 1;

  // Opens (creating it and its folder when needed) the database file at `file`. `vfs` names
  // the SQLite VFS to use (empty: the default one); tests put a faulty disk there.
  explicit Database(std::filesystem::path file, std::string vfs = {});
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs SQL without parameters (schema, pragmas). Logs and returns false on error.
  bool Exec(std::string_view sql);
  // Runs SQL that sets up tables (CREATE ... IF NOT EXISTS), now and again on every Reopen().
  bool Schema(std::string_view sql);
  // Compiles one statement; an invalid Statement (with an error line) when it does not compile.
  Statement Prepare(std::string_view sql);

  const std::filesystem::path& path() const { return path_; }
  // False when the file could not be used and this run keeps its data in memory only.
  bool onDisk() const { return onDisk_; }
  // True while this run is in memory because the file could not be used for a passing reason
  // (a full disk, an I/O error, a file that could not be opened) and the run started from the
  // file's contents: then the file may be tried again, and what the run changed written to it.
  bool canReopen() const { return canReopen_; }
  // Tries the file again; on success the database is on the disk from now on, every schema is
  // set up again, and Statements prepared before must be prepared anew. Quiet on failure.
  bool Reopen();

  // Where a damaged file was moved; empty when none was.
  const std::filesystem::path& movedAside() const { return movedAside_; }
  // While the run keeps its data in memory: why the file is not written, in a few words for the
  // player ("the disk is full"); empty while on the disk.
  const std::string& notSavedReason() const { return notSavedReason_; }

  // For a file that opened but that its user cannot use (a table of a shape this version does
  // not know): leaves it untouched, with one error line naming `why`, and keeps the run in
  // memory, starting from what the file holds. Every Statement must be gone by then.
  void KeepInMemory(std::string_view why);

  // Held by every statement while it runs, and by a writer thread across a transaction of its
  // own, so that no other statement on the connection falls inside that transaction.
  std::recursive_mutex& statementLock() { return statementLock_; }

  // A few words for the player on why a statement that failed with `code` did not save.
  static std::string ReasonForCode(int code);

 private:
  friend class Statement;
  // Damaged is the only outcome that lets the file be moved; Unusable is any other failure.
  enum class Outcome { Ok, Busy, ReadOnly, Newer, Damaged, Unusable };
  // `busyMs`: how long to wait for a lock another program holds while opening.
  Outcome OpenAndCheck(const std::filesystem::path& file, std::string& whyNot, int busyMs);
  // Moves the damaged file aside and opens a fresh one; false (with `why` extended) when either
  // step fails.
  bool ReplaceDamaged(std::string& why);
  // Keeps the run going on an in-memory database, filled from the file when `copy` holds and
  // the file can be read; `mayReopen` when the cause may pass and the file be tried again.
  void FallBackToMemory(const std::string& why, bool copy, bool mayReopen);
  // Brings a file of an older format up to kFormat; false (with `why`) when it cannot be written.
  bool Migrate(int from, std::string& why);
  // Fills the (in-memory) connection with the contents of `file`; false when it cannot.
  // `asImmutable` allows reading the file alone when its shared memory cannot be made.
  bool CopyFrom(const std::filesystem::path& file, bool asImmutable);
  bool CopyFrom(const std::string& uri, int flags);
  void Close();
  void LogError(std::string_view what) const;

  std::filesystem::path path_;
  std::string vfs_;
  std::filesystem::path movedAside_;
  sqlite3* db_ = nullptr;
  bool onDisk_ = false;
  bool canReopen_ = false;
  int lastOpenCode_ = 0;  // SQLite's code for the last failed open
  std::string notSavedReason_;
  mutable std::string lastError_;  // the last error logged, not repeated until a success
  std::vector<std::string> schema_;
  std::recursive_mutex statementLock_;
};

}  // namespace rb

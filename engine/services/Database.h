// A small RAII wrapper over one SQLite file, shared by the persistent store and the
// notification service. Every statement outside an explicit transaction commits on its own, and
// the file runs in WAL mode with synchronous=FULL, so a write that returned survives a killed
// process (and a power loss).
//
// A file that cannot be opened or fails SQLite's quick check is moved aside as
// "<name>.corrupt-<timestamp>" with one error line and a fresh file takes its place; if even
// that fails the database lives in memory for this run. A sound file that cannot be written
// (write-protected, or held by another process) is never moved: the run keeps its data in
// memory, starting from the file's contents when they can be read. The game never stops over
// its save file.
//
// Ownership: the Database owns the connection; Statements borrow it and must not outlive it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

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

  // Opens (creating it and its folder when needed) the database file at `file`.
  explicit Database(std::filesystem::path file);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs SQL without parameters (schema, pragmas). Logs and returns false on error.
  bool Exec(std::string_view sql);
  // Compiles one statement; an invalid Statement (with an error line) when it does not compile.
  Statement Prepare(std::string_view sql);

  const std::filesystem::path& path() const { return path_; }
  // False when the file could not be used and this run keeps its data in memory only.
  bool onDisk() const { return onDisk_; }
  // Where a damaged file was moved at open; empty when none was.
  const std::filesystem::path& movedAside() const { return movedAside_; }

 private:
  friend class Statement;
  enum class Outcome { Ok, Busy, ReadOnly, Damaged };
  Outcome OpenAndCheck(const std::filesystem::path& file, std::string& whyNot);
  // Fills the (in-memory) connection with the contents of `file`; false when it cannot.
  bool CopyFrom(const std::filesystem::path& file);
  void Close();
  void LogError(std::string_view what) const;

  std::filesystem::path path_;
  std::filesystem::path movedAside_;
  sqlite3* db_ = nullptr;
  bool onDisk_ = false;
};

}  // namespace rb

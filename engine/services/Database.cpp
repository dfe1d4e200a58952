#include "engine/services/Database.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <system_error>
#include <utility>

#include "engine/services/PrivateFiles.h"
#include "engine/services/SqliteMemory.h"
#include "platform/Engine.h"

namespace rb {

namespace {

// Wall-clock stamp for the name of a moved-aside file (real file I/O, so real time).
std::string FileStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
  return buf;
}

std::filesystem::path WithSuffix(const std::filesystem::path& p, std::string_view suffix) {
  std::filesystem::path out = p;
  out += std::string(suffix);
  return out;
}

// What a failed open or first read says about the file. Only SQLite's own verdict that the file
// is not a database or is corrupt makes it damaged; another connection holding it, a full
// disk, an I/O error or a file that cannot be opened say nothing against its contents.
bool IsDamagedCode(int code) {
  int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool IsBusyCode(int code) {
  int primary = code & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// The path part of a file: URI, with the characters that URIs reserve escaped.
std::string UriPath(const std::filesystem::path& file) {
  std::string out;
  std::error_code ec;
  for (char c : std::filesystem::absolute(file, ec).string()) {
    if (c == '%' || c == '?' || c == '#') {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

// True for a missing or empty file (SQLite makes a new database there) and for one that starts
// with SQLite's header; a file that cannot be read counts as true and is judged by SQLite.
bool HasDatabaseHeader(const std::filesystem::path& file) {
  static constexpr char kMagic[] = "SQLite format 3";  // with its terminating zero: 16 bytes
  std::ifstream in(file, std::ios::binary);
  if (!in) return true;
  char head[sizeof kMagic] = {};
  in.read(head, sizeof head);
  if (in.gcount() == 0) return true;
  return in.gcount() == sizeof head && std::memcmp(head, kMagic, sizeof head) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Statement

Database::Statement::~Statement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

Database::Statement::Statement(Statement&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)),
      stmt_(std::exchange(other.stmt_, nullptr)),
      failed_(std::exchange(other.failed_, false)) {}

Database::Statement& Database::Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    if (stmt_) sqlite3_finalize(stmt_);
    owner_ = std::exchange(other.owner_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
    failed_ = std::exchange(other.failed_, false);
  }
  return *this;
}

Database::Statement& Database::Statement::Bind(int index, std::int64_t value) {
  if (stmt_ && sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) failed_ = true;
  return *this;
}

Database::Statement& Database::Statement::Bind(int index, double value) {
  if (stmt_ && sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) failed_ = true;
  return *this;
}

Database::Statement& Database::Statement::Bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT: SQLite copies the text, so the caller's buffer may go away.
  if (stmt_ && sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
    failed_ = true;
  return *this;
}

Database::Statement& Database::Statement::BindNull(int index) {
  if (stmt_ && sqlite3_bind_null(stmt_, index) != SQLITE_OK) failed_ = true;
  return *this;
}

bool Database::Statement::Step() {
  if (!stmt_) return false;
  std::lock_guard<std::recursive_mutex> statements(owner_->statementLock_);
  if (failed_) {
    owner_->LogError("a parameter could not be bound");
    return false;
  }
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) owner_->lastError_.clear();
  if (rc != SQLITE_DONE) {
    failed_ = true;
    owner_->LogError(sqlite3_errmsg(sqlite3_db_handle(stmt_)));
  }
  return false;
}

int Database::Statement::TryRun(std::string* error) {
  if (!stmt_) {
    if (error) *error = "the statement did not compile";
    return SQLITE_ERROR;
  }
  std::lock_guard<std::recursive_mutex> statements(owner_->statementLock_);
  int rc = SQLITE_MISUSE;
  if (failed_) {
    if (error) *error = "a parameter could not be bound";
  } else {
    do rc = sqlite3_step(stmt_);
    while (rc == SQLITE_ROW);
    if (rc != SQLITE_DONE && error) *error = sqlite3_errmsg(sqlite3_db_handle(stmt_));
  }
  Reset();
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

bool Database::Statement::Run() {
  if (!stmt_) return false;
  // Held across the steps and the reset: both set the connection's error, which the writer
  // thread may be reading for its own statement.
  std::lock_guard<std::recursive_mutex> statements(owner_->statementLock_);
  while (Step()) {
  }
  bool ok = !failed_;
  Reset();
  return ok;
}

void Database::Statement::Reset() {
  if (!stmt_) return;
  std::lock_guard<std::recursive_mutex> statements(owner_->statementLock_);
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  failed_ = false;
}

Database::Statement::Kind Database::Statement::ColumnKind(int column) const {
  switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
      return Kind::Integer;
    case SQLITE_FLOAT:
      return Kind::Real;
    case SQLITE_TEXT:
      return Kind::Text;
    case SQLITE_BLOB:
      return Kind::Blob;
    default:
      return Kind::Null;
  }
}

std::int64_t Database::Statement::ColumnInt(int column) const { return sqlite3_column_int64(stmt_, column); }

double Database::Statement::ColumnDouble(int column) const { return sqlite3_column_double(stmt_, column); }

std::string Database::Statement::ColumnText(int column) const {
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  int bytes = sqlite3_column_bytes(stmt_, column);
  if (!text || bytes <= 0) return {};
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes));
}

// ---------------------------------------------------------------------------------------------
// Database

Database::Database(std::filesystem::path file, std::string vfs) : path_(std::move(file)), vfs_(std::move(vfs)) {
  SqliteMemory::Install();
  if (path_.has_parent_path()) PrivateFiles::CreateFolder(path_.parent_path());

  std::string why;
  // Before the first frame a lock another program holds may be waited for a little.
  Outcome outcome = OpenAndCheck(path_, why, 2000);
  if (outcome == Outcome::Ok) {
    onDisk_ = true;
    return;
  }
  Close();

  // Only a damaged file is moved: a busy, full, write-protected, newer or unreadable one may
  // hold the player's progress and stays untouched.
  if (outcome == Outcome::Damaged) {
    std::string retryWhy = why;
    if (ReplaceDamaged(retryWhy)) return;
    why = retryWhy;
  }
  switch (outcome) {
    case Outcome::ReadOnly:
      notSavedReason_ = ReasonForCode(SQLITE_READONLY);
      break;
    case Outcome::Newer:
      notSavedReason_ = "the save is from a newer version of the game";
      break;
    case Outcome::Busy:
      notSavedReason_ = ReasonForCode(SQLITE_BUSY);
      break;
    case Outcome::Damaged:
      notSavedReason_ = "the save file is damaged";
      break;
    default:
      notSavedReason_ = ReasonForCode(lastOpenCode_);
      break;
  }
  // A regular file is read into memory when it can be; anything else (a FIFO) is not opened.
  std::error_code ec;
  const bool regular = std::filesystem::is_regular_file(path_, ec);
  FallBackToMemory(why, outcome != Outcome::Damaged && regular, outcome == Outcome::Unusable && regular);
}

std::string Database::ReasonForCode(int code) {
  switch (code & 0xff) {
    case SQLITE_FULL:
      return "the disk is full";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "the save file is in use by another program";
    case SQLITE_READONLY:
      return "the save file is write-protected";
    default:
      // A full disk cannot make or grow the shared memory of the write-ahead log.
      if (code == SQLITE_IOERR_SHMSIZE) return "the disk is full";
      return "the save file cannot be written";
  }
}

bool Database::ReplaceDamaged(std::string& why) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path_, ec))) {
    why += "; it is not a regular file, so it is not moved";
    return false;
  }
  // Keep the damaged file (and its journal) for inspection rather than deleting anything.
  std::filesystem::path aside = WithSuffix(path_, ".corrupt-" + FileStamp());
  for (int n = 1; std::filesystem::exists(std::filesystem::symlink_status(aside, ec)); ++n)
    aside = WithSuffix(path_, ".corrupt-" + FileStamp() + "-" + std::to_string(n));
  std::filesystem::rename(path_, aside, ec);
  if (ec) {
    why += "; it could not be moved aside: " + ec.message();
    return false;
  }
  movedAside_ = aside;
  // A leftover write-ahead log belongs to the damaged file; replaying it into a fresh one
  // would bring the damage back.
  std::error_code walEc;
  if (std::filesystem::exists(WithSuffix(path_, "-wal"), walEc))
    std::filesystem::rename(WithSuffix(path_, "-wal"), WithSuffix(aside, "-wal"), walEc);
  std::filesystem::remove(WithSuffix(path_, "-shm"), walEc);
  std::string retryWhy;
  if (OpenAndCheck(path_, retryWhy, 2000) == Outcome::Ok) {
    onDisk_ = true;
    Log::Problem("The save file " + path_.string() + " could not be read (" + why + "); it was moved to " +
                 aside.string() + " and the game starts fresh.");
    return true;
  }
  Close();
  why += "; it was moved to " + aside.string() + ", but a fresh file could not be made: " + retryWhy;
  return false;
}

void Database::FallBackToMemory(const std::string& why, bool copy, bool mayReopen) {
  onDisk_ = false;
  sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  bool copied = copy && CopyFrom(path_, mayReopen);
  // A run that starts from the file's contents may write its changes back once the file can
  // be used again; one that starts empty must never, or it would overwrite the progress.
  canReopen_ = copied && mayReopen;
  std::string outcome = "; it is left as it is, and progress of this run is kept in memory";
  if (canReopen_)
    outcome += ", starting from what the file holds, and written to the file as soon as it can be used.";
  else
    outcome += copied ? " only, starting from what the file holds." : " only.";
  Log::Problem("The save file " + path_.string() + " cannot be used (" + why + ")" + outcome);
}

void Database::KeepInMemory(std::string_view why) {
  Close();
  onDisk_ = false;
  canReopen_ = false;
  notSavedReason_ = "the save file is not in a form this version can use";
  std::error_code ec;
  FallBackToMemory(std::string(why), std::filesystem::is_regular_file(path_, ec), false);
}

bool Database::CopyFrom(const std::filesystem::path& file, bool asImmutable) {
  if (CopyFrom(file.string(), SQLITE_OPEN_READONLY)) return true;
  // Never while another connection may be writing it (busy): then the file alone is not the
  // whole story.
  if (!asImmutable) return false;
  // A full disk cannot take the shared-memory file that reading a WAL database needs. With no
  // write-ahead log waiting to be read, the file alone is the whole database and can be read
  // without it, as an immutable file.
  std::error_code ec;
  auto wal = std::filesystem::file_size(WithSuffix(file, "-wal"), ec);
  if (!ec && wal > 0) return false;
  char* uri = sqlite3_mprintf("file:%q?immutable=1", UriPath(file).c_str());
  bool ok = uri && CopyFrom(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
  sqlite3_free(uri);
  return ok;
}

bool Database::CopyFrom(const std::string& name, int flags) {
  sqlite3* source = nullptr;
  bool ok = false;
  if (sqlite3_open_v2(name.c_str(), &source, flags, vfs_.empty() ? nullptr : vfs_.c_str()) == SQLITE_OK) {
    if (sqlite3_backup* backup = sqlite3_backup_init(db_, "main", source, "main")) {
      ok = sqlite3_backup_step(backup, -1) == SQLITE_DONE;
      sqlite3_backup_finish(backup);
    }
  }
  if (source) sqlite3_close_v2(source);
  return ok;
}

Database::~Database() { Close(); }

void Database::Close() {
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

Database::Outcome Database::OpenAndCheck(const std::filesystem::path& file, std::string& whyNot, int busyMs) {
  auto failure = [&](int rc, std::string message) {
    whyNot = std::move(message);
    lastOpenCode_ = rc;
    if (IsDamagedCode(rc)) return Outcome::Damaged;
    return IsBusyCode(rc) ? Outcome::Busy : Outcome::Unusable;
  };
  // Opening a FIFO, a device or a folder could block or mean nothing; the type is checked
  // without opening anything.
  std::error_code ec;
  auto status = std::filesystem::status(file, ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    return failure(SQLITE_CANTOPEN, "it is not a regular file");
  // SQLite takes a file shorter than one page for an empty database and would overwrite it, so
  // a non-empty file must show SQLite's header before it is opened.
  if (!HasDatabaseHeader(file)) return failure(SQLITE_NOTADB, "not a database file");
  // A new file is the player's own: made 0600 before SQLite opens it (its journals take the
  // same mode).
  if (!std::filesystem::exists(status)) PrivateFiles::CreateFile(file);
  int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                           vfs_.empty() ? nullptr : vfs_.c_str());
  if (rc != SQLITE_OK) return failure(rc, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, busyMs);

  // The first read of the file is where a damaged header or page shows up.
  sqlite3_stmt* check = nullptr;
  rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
  std::string verdict;
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(check);
    if (rc == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(check, 0);
      verdict = t ? reinterpret_cast<const char*>(t) : "";
      rc = SQLITE_OK;
    }
  }
  if (check) sqlite3_finalize(check);
  if (rc != SQLITE_OK && rc != SQLITE_DONE) return failure(rc, sqlite3_errmsg(db_));
  if (verdict != "ok") return failure(SQLITE_CORRUPT, "integrity check: " + verdict);

  // A newer version's file may hold what this one cannot keep up to date: it is only read.
  int format = 0;
  if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &check, nullptr) == SQLITE_OK &&
      sqlite3_step(check) == SQLITE_ROW)
    format = sqlite3_column_int(check, 0);
  sqlite3_finalize(check);
  if (format > kFormat) {
    whyNot = "it was written by a newer version of the game: save format " + std::to_string(format) +
             ", where this version writes " + std::to_string(kFormat);
    return Outcome::Newer;
  }

  // SQLite falls back to reading only when the file is write-protected; every later write would
  // fail, so this run is told now rather than at each set.
  if (sqlite3_db_readonly(db_, "main") == 1) {
    whyNot = "the file is write-protected";
    return Outcome::ReadOnly;
  }

  char* err = nullptr;
  rc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    std::string message = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    return failure(rc, message);
  }
  if (format < kFormat && !Migrate(format, whyNot)) return Outcome::Unusable;
  // From here on nothing waits for a lock: a write that meets one is tried again later.
  sqlite3_busy_timeout(db_, 0);
  return Outcome::Ok;
}

bool Database::Migrate(int from, std::string& why) {
  // Step n brings format n to n + 1. Format 0 (before the format was numbered) holds the same
  // tables as format 1; each user makes its missing tables itself.
  static constexpr const char* kSteps[kFormat] = {""};
  std::string sql = "BEGIN IMMEDIATE;";
  for (int step = from; step < kFormat; ++step) sql += kSteps[step];
  sql += "PRAGMA user_version = " + std::to_string(kFormat) + "; COMMIT;";
  char* err = nullptr;
  int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
  if (rc == SQLITE_OK) return true;
  lastOpenCode_ = rc;
  why = "it could not be brought up to this version's save format: " + std::string(err ? err : sqlite3_errstr(rc));
  sqlite3_free(err);
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return false;
}

bool Database::Reopen() {
  if (!canReopen_) return false;
  sqlite3* memory = std::exchange(db_, nullptr);
  std::string why;
  // Tried from a frame: never waits for a lock.
  Outcome outcome = OpenAndCheck(path_, why, 0);
  if (outcome != Outcome::Ok) {
    Close();
    db_ = memory;
    // Damage (or a newer version's file) found now is for the next start to deal with; this run
    // stays in memory.
    if (outcome == Outcome::Damaged || outcome == Outcome::Newer) canReopen_ = false;
    return false;
  }
  if (memory) sqlite3_close_v2(memory);
  onDisk_ = true;
  canReopen_ = false;
  notSavedReason_.clear();
  for (const std::string& sql : schema_) Exec(sql);
  Log::ShownInfo("The save file " + path_.string() + " can be used again; this run's progress is written to it.");
  return true;
}

bool Database::Schema(std::string_view sql) {
  schema_.emplace_back(sql);
  return Exec(sql);
}

bool Database::Exec(std::string_view sql) {
  if (!db_) return false;
  std::lock_guard<std::recursive_mutex> statements(statementLock_);
  std::string text(sql);
  char* err = nullptr;
  int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    LogError(err ? err : sqlite3_errstr(rc));
    sqlite3_free(err);
    return false;
  }
  return true;
}

Database::Statement Database::Prepare(std::string_view sql) {
  if (!db_) return {};
  std::lock_guard<std::recursive_mutex> statements(statementLock_);
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    LogError(sqlite3_errmsg(db_));
    if (stmt) sqlite3_finalize(stmt);
    return {};
  }
  return Statement(this, stmt);
}

void Database::LogError(std::string_view what) const {
  // A full disk fails every statement the same way: told once, until one succeeds again.
  if (what == lastError_) return;
  lastError_ = std::string(what);
  Log::Problem("Save file " + path_.string() + ": " + std::string(what));
}

}  // namespace rb

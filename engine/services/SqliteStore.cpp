#include "engine/services/SqliteStore.h"

#include <cstdint>
#include <limits>

#include "platform/Engine.h"

namespace rb {

namespace {

constexpr const char* kTypeInt = "int";
constexpr const char* kTypeFloat = "float";
constexpr const char* kTypeString = "string";

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type TEXT NOT NULL CHECK (type IN ('int', 'float', 'string')),"
    " value)";

}  // namespace

SqliteStore::SqliteStore(Database& database) : db_(database) {
  db_.Schema(kCreateTable);
  if (!HasExpectedShape()) UseOwnTable();
  Prepare();
  Load();
}

SqliteStore::~SqliteStore() {
  if (!unwritten_.empty() && !db_.canReopen() && batchDepth_ == 0) WriteUnwritten();
  // The start (or the moment the disk refused) said so once; a player who played on is told
  // again as the run ends what it did not keep.
  const std::string reason = unsavedReason();
  if (!reason.empty() && (!unwritten_.empty() || changedInMemory_))
    Log::Problem("Save file " + db_.path().string() + ": the progress of this run was not saved (" + reason + ").");
}

void SqliteStore::UseOwnTable() {
  if (db_.onDisk() || db_.canReopen())
    db_.KeepInMemory("its prefs table has a shape this version cannot write");
  else
    Log::Error("Save file " + db_.path().string() + ": its prefs table has a shape this version cannot read.");
  // In memory the table is only a copy of the file's: this game's own takes its place.
  db_.Exec("DROP TABLE IF EXISTS prefs");
  db_.Exec(kCreateTable);
}

void SqliteStore::Prepare() {
  // An update leaves the columns this version does not know as they are.
  upsert_ = db_.Prepare(
      "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3)"
      " ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value");
  begin_ = db_.Prepare("BEGIN IMMEDIATE");
  commit_ = db_.Prepare("COMMIT");
  rollback_ = db_.Prepare("ROLLBACK");
}

bool SqliteStore::HasExpectedShape() {
  // The columns by name, and the key alone as the primary key: without it a set would add a row
  // instead of replacing the value. Other columns are welcome as long as a new row can leave
  // them empty.
  Database::Statement info =
      db_.Prepare("SELECT name, pk, \"notnull\", dflt_value IS NULL FROM pragma_table_info('prefs')");
  std::set<std::string> columns;
  bool keyAlonePrimary = true, keyPrimary = false, extraRequired = false;
  while (info.Step()) {
    std::string name = info.ColumnText(0);
    const bool pk = info.ColumnInt(1) != 0;
    if (name == "key")
      keyPrimary = pk;
    else if (pk)
      keyAlonePrimary = false;
    const bool known = name == "key" || name == "type" || name == "value";
    if (!known && !pk && info.ColumnInt(2) != 0 && info.ColumnInt(3) != 0) extraRequired = true;
    columns.insert(name);
  }
  // No table at all means it could not even be made: nothing in the file is to blame, and the
  // first write will say why it fails.
  if (columns.empty()) return true;
  return keyPrimary && keyAlonePrimary && !extraRequired && columns.contains("type") && columns.contains("value");
}

void SqliteStore::Load(bool keepSet) {
  Database::Statement select = db_.Prepare("SELECT key, type, value FROM prefs");
  using Kind = Database::Statement::Kind;
  int skipped = 0;
  while (select.Step()) {
    std::string key = select.ColumnText(0);
    if (keepSet && unwritten_.contains(key)) continue;
    std::string type = select.ColumnText(1);
    Kind kind = select.ColumnKind(2);
    if (type == kTypeInt && kind == Kind::Integer) {
      std::int64_t v = select.ColumnInt(2);
      if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) {
        cache_[key] = static_cast<int>(v);
        continue;
      }
    } else if (type == kTypeFloat && (kind == Kind::Real || kind == Kind::Integer)) {
      cache_[key] = static_cast<float>(select.ColumnDouble(2));
      continue;
    } else if (type == kTypeFloat && kind == Kind::Null) {
      // SQLite keeps a NaN as NULL.
      cache_[key] = std::numeric_limits<float>::quiet_NaN();
      continue;
    } else if (type == kTypeString && (kind == Kind::Text || kind == Kind::Blob)) {
      cache_[key] = select.ColumnText(2);
      continue;
    }
    ++skipped;
  }
  if (skipped > 0)
    Log::Problem("Save file " + db_.path().string() + ": " + std::to_string(skipped) +
                 " stored value(s) do not match their type and are ignored.");
}

template <class T>
const T* SqliteStore::Find(std::string_view key) const {
  auto it = cache_.find(key);
  if (it == cache_.end()) return nullptr;
  return std::get_if<T>(&it->second);
}

int SqliteStore::GetInt(std::string_view key, int defaultValue) const {
  const int* v = Find<int>(key);
  return v ? *v : defaultValue;
}

float SqliteStore::GetFloat(std::string_view key, float defaultValue) const {
  const float* v = Find<float>(key);
  return v ? *v : defaultValue;
}

std::string SqliteStore::GetString(std::string_view key, std::string_view defaultValue) const {
  const std::string* v = Find<std::string>(key);
  return v ? *v : std::string(defaultValue);
}

void SqliteStore::SetInt(std::string_view key, int value) { Write(key, value); }

void SqliteStore::SetFloat(std::string_view key, float value) { Write(key, value); }

void SqliteStore::SetString(std::string_view key, std::string_view value) { Write(key, std::string(value)); }

std::string SqliteStore::unsavedReason() const {
  if (refusing_) return Database::ReasonForCode(refusedCode_);
  if (db_.onDisk()) return {};
  return db_.notSavedReason().empty() ? "the save file cannot be used" : db_.notSavedReason();
}

void SqliteStore::Write(std::string_view key, Value value) {
  auto it = cache_.find(key);
  if (it == cache_.end())
    cache_.emplace(std::string(key), std::move(value));
  else
    it->second = std::move(value);
  if (!unwritten_.contains(key)) {
    if (spareMark_.empty()) {
      unwritten_.emplace(key);
    } else {
      spareMark_.value().assign(key);
      unwritten_.insert(std::move(spareMark_));
      spareMark_ = {};
    }
  }
  // Inside a batch the set waits for the others; waiting for the file, the memory database is
  // not written, the set is kept for the file.
  if (batchDepth_ > 0 || db_.canReopen()) return;
  WriteUnwritten();
}

void SqliteStore::EndBatch() {
  if (--batchDepth_ > 0 || unwritten_.empty() || db_.canReopen()) return;
  WriteUnwritten();
}

void SqliteStore::Poll() {
  if (unwritten_.empty() || batchDepth_ > 0) return;
  auto now = std::chrono::steady_clock::now();
  if (now < nextRetry_) return;
  nextRetry_ = now + std::chrono::seconds(1);
  if (db_.canReopen()) {
    if (!db_.Reopen()) return;
    // The file may hold what another start wrote since this run read it; the keys this run
    // set are the newer values.
    if (!HasExpectedShape()) UseOwnTable();
    Prepare();
    Load(true);
  }
  WriteUnwritten();
}

bool SqliteStore::WriteUnwritten() {
  if (unwritten_.empty()) return true;
  // Every key waiting is written in one transaction: what was set together (a batch, or all a
  // full disk held back) reaches the file together or not at all.
  std::string error;
  int rc = begin_.TryRun(&error);
  if (rc == 0) {
    for (const std::string& key : unwritten_)
      if ((rc = WriteOne(key, cache_.at(key), &error)) != 0) break;
    if (rc == 0) rc = commit_.TryRun(&error);
    // Only a successful commit means the values are on the disk.
    if (rc != 0) rollback_.TryRun();
  }
  if (rc != 0) {
    if (!refusing_)
      Log::Problem("Save file " + db_.path().string() + ": progress cannot be written (" + error +
                   "); it is kept for this run and written as soon as the disk takes it again.");
    refusing_ = true;
    refusedCode_ = rc;
    return false;
  }
  while (!unwritten_.empty()) spareMark_ = unwritten_.extract(unwritten_.begin());
  if (!db_.onDisk()) changedInMemory_ = true;
  if (refusing_) Log::ShownInfo("Save file " + db_.path().string() + ": progress is written again; nothing was lost.");
  refusing_ = false;
  return true;
}

int SqliteStore::WriteOne(const std::string& key, const Value& value, std::string* error) {
  upsert_.Bind(1, key);
  if (const int* i = std::get_if<int>(&value)) {
    upsert_.Bind(2, kTypeInt).Bind(3, *i);
  } else if (const float* f = std::get_if<float>(&value)) {
    upsert_.Bind(2, kTypeFloat).Bind(3, static_cast<double>(*f));
  } else {
    upsert_.Bind(2, kTypeString).Bind(3, std::get<std::string>(value));
  }
  return upsert_.TryRun(error);
}

}  // namespace rb

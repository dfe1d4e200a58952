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
  if (!HasExpectedShape()) {
    // Every write would fail on this table, and reading it could not be trusted either.
    db_.MoveAsideAsDamaged("its prefs table has another shape than this game's, so no value can be stored");
    db_.Exec(kCreateTable);
  }
  Prepare();
  Load();
}

void SqliteStore::Prepare() {
  upsert_ = db_.Prepare("INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)");
}

bool SqliteStore::HasExpectedShape() {
  // The columns by name, and the key as the primary key: without it a set would add a row
  // instead of replacing the value.
  Database::Statement info = db_.Prepare("SELECT name, pk FROM pragma_table_info('prefs')");
  std::set<std::string> columns;
  bool keyIsPrimary = false;
  while (info.Step()) {
    std::string name = info.ColumnText(0);
    if (name == "key") keyIsPrimary = info.ColumnInt(1) == 1;
    columns.insert(name);
  }
  // No table at all means it could not even be made: nothing in the file is to blame, and the
  // first write will say why it fails.
  if (columns.empty()) return true;
  return keyIsPrimary && columns == std::set<std::string>{"key", "type", "value"};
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
  // Waiting for the file: the memory database is not written, the set is kept for the file.
  if (db_.canReopen()) return;
  WriteUnwritten();
}

void SqliteStore::Poll() {
  if (unwritten_.empty()) return;
  auto now = std::chrono::steady_clock::now();
  if (now < nextRetry_) return;
  nextRetry_ = now + std::chrono::seconds(1);
  if (db_.canReopen()) {
    if (!db_.Reopen()) return;
    // The file may hold what another start wrote since this run read it; the keys this run
    // set are the newer values.
    Prepare();
    if (!HasExpectedShape()) return;  // told at the next start, which moves it aside
    Load(true);
  }
  WriteUnwritten();
}

bool SqliteStore::WriteUnwritten() {
  while (!unwritten_.empty()) {
    auto key = unwritten_.begin();
    const Value& value = cache_.at(*key);
    upsert_.Bind(1, *key);
    if (const int* i = std::get_if<int>(&value)) {
      upsert_.Bind(2, kTypeInt).Bind(3, *i);
    } else if (const float* f = std::get_if<float>(&value)) {
      upsert_.Bind(2, kTypeFloat).Bind(3, static_cast<double>(*f));
    } else {
      upsert_.Bind(2, kTypeString).Bind(3, std::get<std::string>(value));
    }
    // The autocommit statement is its own durable transaction: only its success means the value
    // is on the disk.
    std::string error;
    if (upsert_.TryRun(&error) != 0) {
      if (!refusing_)
        Log::Problem("Save file " + db_.path().string() + ": progress cannot be written (" + error +
                     "); it is kept for this run and written as soon as the disk takes it again.");
      refusing_ = true;
      return false;
    }
    spareMark_ = unwritten_.extract(key);
  }
  if (refusing_) Log::ShownInfo("Save file " + db_.path().string() + ": progress is written again; nothing was lost.");
  refusing_ = false;
  return true;
}

}  // namespace rb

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
  writer_ = std::thread([this] { WriterLoop(); });
}

SqliteStore::~SqliteStore() {
  // Whatever waits gets one more try, even after a refusal: the disk may have room by now.
  FinishWrite(true);
  if (batchDepth_ == 0) {
    StartWrite();
    FinishWrite(true);
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  writer_.join();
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
  // Even after a refusal a set tries at once: the player plays on, the disk may have room.
  FinishWrite(false);
  StartWrite();
}

void SqliteStore::EndBatch() {
  if (--batchDepth_ > 0 || unwritten_.empty() || db_.canReopen()) return;
  FinishWrite(false);
  StartWrite();
}

void SqliteStore::Poll() {
  FinishWrite(false);
  if (unwritten_.empty() || batchDepth_ > 0 || inFlight_) return;
  if (refusing_ || db_.canReopen()) {
    auto now = std::chrono::steady_clock::now();
    if (now < nextRetry_) return;
    nextRetry_ = now + std::chrono::seconds(1);
  }
  if (db_.canReopen()) {
    if (!db_.Reopen()) return;
    // The file may hold what another start wrote since this run read it; the keys this run
    // set are the newer values.
    if (!HasExpectedShape()) UseOwnTable();
    Prepare();
    Load(true);
  }
  StartWrite();
}

void SqliteStore::Settle() {
  FinishWrite(true);
  if (batchDepth_ > 0 || db_.canReopen()) return;
  StartWrite();
  FinishWrite(true);
}

void SqliteStore::StartWrite() {
  if (inFlight_ || unwritten_.empty() || batchDepth_ > 0 || db_.canReopen()) return;
  // Every key waiting goes in one transaction: what was set together (a batch, or all a full
  // disk held back) reaches the file together or not at all. The job's strings keep their
  // capacity from the last job, so a write in the middle of a level takes no heap block.
  if (job_.values.size() < unwritten_.size()) job_.values.resize(unwritten_.size());
  job_.count = 0;
  for (const std::string& key : unwritten_) {
    auto& slot = job_.values[job_.count++];
    slot.first.assign(key);
    slot.second = cache_.at(key);
  }
  while (!unwritten_.empty()) spareMark_ = unwritten_.extract(unwritten_.begin());
  inFlight_ = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobReady_ = true;
  }
  wake_.notify_one();
}

void SqliteStore::FinishWrite(bool wait) {
  if (!inFlight_) return;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wait) done_.wait(lock, [this] { return jobDone_; });
    if (!jobDone_) return;
    jobDone_ = jobReady_ = false;
  }
  inFlight_ = false;
  if (job_.rc != 0) {
    // Refused: the keys wait again, unless the run has set them since (then the newer value waits).
    for (std::size_t i = 0; i < job_.count; ++i)
      if (!unwritten_.contains(job_.values[i].first)) unwritten_.insert(job_.values[i].first);
    if (!refusing_)
      Log::Problem("Save file " + db_.path().string() + ": progress cannot be written (" + job_.error +
                   "); it is kept for this run and written as soon as the disk takes it again.");
    refusing_ = true;
    refusedCode_ = job_.rc;
    return;
  }
  if (!db_.onDisk()) changedInMemory_ = true;
  if (refusing_) Log::ShownInfo("Save file " + db_.path().string() + ": progress is written again; nothing was lost.");
  refusing_ = false;
}

void SqliteStore::WriterLoop() {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || (jobReady_ && !jobDone_); });
      if (stop_) return;
    }
    {
      // The reminders share the connection: none of their statements may fall inside the
      // store's transaction.
      std::lock_guard<std::recursive_mutex> statements(db_.statementLock());
      RunJob();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobDone_ = true;
    }
    done_.notify_all();
  }
}

void SqliteStore::RunJob() {
  job_.error.clear();
  int rc = begin_.TryRun(&job_.error);
  if (rc == 0) {
    for (std::size_t i = 0; i < job_.count && rc == 0; ++i)
      rc = WriteOne(job_.values[i].first, job_.values[i].second, &job_.error);
    if (rc == 0) rc = commit_.TryRun(&job_.error);
    // Only a successful commit means the values are on the disk.
    if (rc != 0) rollback_.TryRun();
  }
  job_.rc = rc;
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

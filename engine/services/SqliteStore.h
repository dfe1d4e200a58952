// The persistent store on SQLite: table `prefs` (key text primary key, type 'int' | 'float' |
// 'string', value). Every set is its own committed transaction, so a write that returned
// survives the process being killed. Reads are answered from a cache loaded at open and kept
// in step with every set, so they never touch the file.
//
// Ownership: the store borrows the Database, which must outlive it.
#pragma once

#include <map>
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

  int GetInt(std::string_view key, int defaultValue = 0) const override;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const override;
  std::string GetString(std::string_view key, std::string_view defaultValue = "") const override;
  void SetInt(std::string_view key, int value) override;
  void SetFloat(std::string_view key, float value) override;
  void SetString(std::string_view key, std::string_view value) override;

  // Number of keys held (for tests and diagnostics).
  std::size_t size() const { return cache_.size(); }

 private:
  using Value = std::variant<int, float, std::string>;
  template <class T>
  const T* Find(std::string_view key) const;
  void Write(std::string_view key, Value value);
  void Load();

  Database& db_;
  Database::Statement upsert_;
  std::map<std::string, Value, std::less<>> cache_;
};

}  // namespace rb

// Sends log lines to standard error and appends them to a log file in the data folder.
//
// The file is rotated so that the log of a game played every day stays small: when a line
// would take it past `maxBytes`, "ragbrawl.log" becomes "ragbrawl.log.1" (and .1 becomes .2,
// and so on), keeping the `keepOld` newest older files; the oldest beyond those is removed.
// A new log file is private to the player (0600).
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string_view>

namespace rb {

class LogFile {
 public:
  static constexpr std::size_t kDefaultMaxBytes = 1u << 20;
  static constexpr int kDefaultKeepOld = 3;

  // Installs itself as the log sink; restores the default sink when destroyed.
  explicit LogFile(const std::filesystem::path& file, bool echoToStderr = true, std::size_t maxBytes = kDefaultMaxBytes,
                   int keepOld = kDefaultKeepOld);
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  bool isOpen() const { return file_ != nullptr; }

 private:
  void Write(bool isError, std::string_view line);
  void Rotate();
  std::filesystem::path OldFile(int n) const;

  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  bool echo_;
  std::size_t maxBytes_;
  int keepOld_;
  std::size_t bytes_ = 0;  // size of the current file
};

}  // namespace rb

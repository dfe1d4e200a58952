// Appends every log line to a log file in the data folder, each line of the file after its UTC
// time ("2026-12-25T00:50:12.345Z info: ..."), and echoes to standard error the lines its echo
// asks for: by default only the shown ones (Log::ShownInfo, Log::Problem), so a player's terminal
// is not filled with the game's diagnostics; all of them in a verbose run.
//
// The file is rotated so that the log of a game played every day stays small: when a line
// would take it past `maxBytes`, "ragbrawl.log" becomes "ragbrawl.log.1" (and .1 becomes .2,
// and so on), keeping the `keepOld` newest older files; the oldest beyond those is removed.
// A new log file is private to the player (0600).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace rb {

class LogFile {
 public:
  static constexpr std::size_t kDefaultMaxBytes = 1u << 20;
  static constexpr int kDefaultKeepOld = 3;

  // What standard error gets: nothing, the shown lines, or every line.
  enum class Echo { none, shown, all };

  // Installs itself as the log sink; restores the default sink when destroyed.
  explicit LogFile(const std::filesystem::path& file, Echo echo = Echo::shown, std::size_t maxBytes = kDefaultMaxBytes,
                   int keepOld = kDefaultKeepOld);
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  bool isOpen() const { return file_ != nullptr; }
  // "2026-12-25T00:50:12.345Z": ISO 8601 in UTC, to the millisecond.
  static std::string Timestamp(std::chrono::system_clock::time_point when);

 private:
  void Write(bool isError, bool shown, std::string_view line);
  void Rotate();
  std::filesystem::path OldFile(int n) const;

  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  Echo echo_;
  std::size_t maxBytes_;
  int keepOld_;
  std::size_t bytes_ = 0;  // size of the current file
};

}  // namespace rb

// Sends log lines to standard error and appends them to a log file in the data folder, each
// line of the file after its UTC time ("2026-12-25T00:50:12.345Z info: ...").
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace rb {

class LogFile {
 public:
  // Installs itself as the log sink; restores the default sink when destroyed.
  explicit LogFile(const std::filesystem::path& file, bool echoToStderr = true);
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  bool isOpen() const { return file_ != nullptr; }
  // "2026-12-25T00:50:12.345Z": ISO 8601 in UTC, to the millisecond.
  static std::string Timestamp(std::chrono::system_clock::time_point when);

 private:
  void Write(bool isError, std::string_view line);
  std::FILE* file_ = nullptr;
  bool echo_;
};

}  // namespace rb

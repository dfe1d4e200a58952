// Sends log lines to standard error and appends them to a log file in the data folder.
#pragma once

#include <cstdio>
#include <filesystem>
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

 private:
  void Write(bool isError, std::string_view line);
  std::FILE* file_ = nullptr;
  bool echo_;
};

}  // namespace rb

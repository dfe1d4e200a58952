#include "engine/services/LogFile.h"

#include <string>

#include "platform/Engine.h"

namespace rb {

LogFile::LogFile(const std::filesystem::path& file, bool echoToStderr) : echo_(echoToStderr) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  file_ = std::fopen(file.c_str(), "a");
  Log::SetSink([this](bool isError, std::string_view line) { Write(isError, line); });
  if (!file_) Log::Error("Cannot open the log file " + file.string() + "; logging to standard error only.");
}

LogFile::~LogFile() {
  Log::SetSink({});
  if (file_) std::fclose(file_);
}

void LogFile::Write(bool isError, std::string_view line) {
  const char* level = isError ? "error" : "info";
  if (echo_) std::fprintf(stderr, "%s: %.*s\n", level, static_cast<int>(line.size()), line.data());
  if (file_) {
    std::fprintf(file_, "%s: %.*s\n", level, static_cast<int>(line.size()), line.data());
    std::fflush(file_);
  }
}

}  // namespace rb

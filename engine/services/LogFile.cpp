#include "engine/services/LogFile.h"

#include <ctime>
#include <string>

#include "platform/Engine.h"

namespace rb {

std::string LogFile::Timestamp(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(millis < 0 ? millis + 1000 : millis));
  return text;
}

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
    // The file outlives a run and gathers many of them: each line says when it was written.
    std::fprintf(file_, "%s %s: %.*s\n", Timestamp(std::chrono::system_clock::now()).c_str(), level,
                 static_cast<int>(line.size()), line.data());
    std::fflush(file_);
  }
}

}  // namespace rb

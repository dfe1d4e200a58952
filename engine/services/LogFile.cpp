#include "engine/services/LogFile.h"

#include <ctime>
#include <string>
#include <system_error>

#include "engine/services/PrivateFiles.h"
#include "platform/Engine.h"

namespace rb {

namespace {
// The stamp into `text`, without a heap block: every log line gets one.
void StampInto(char (&text)[40], std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  // Three padded digits keep stamps the same width: 7 ms gives "2024-05-01T09:30:00.007Z", 24
  // characters.
  std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(millis < 0 ? millis + 1000 : millis));
}
}  // namespace

std::string LogFile::Timestamp(std::chrono::system_clock::time_point when) {
  char text[40];
  StampInto(text, when);
  return text;
}

LogFile::LogFile(const std::filesystem::path& file, Echo echo, std::size_t maxBytes, int keepOld)
    : path_(file), echo_(echo), maxBytes_(maxBytes), keepOld_(keepOld) {
  PrivateFiles::CreateFolder(path_.parent_path());
  file_ = PrivateFiles::OpenForAppend(path_);
  std::error_code ec;
  auto size = std::filesystem::file_size(path_, ec);
  bytes_ = ec ? 0 : static_cast<std::size_t>(size);
  // A run starts on a fresh file when the last one is already full.
  if (file_ && bytes_ >= maxBytes_) Rotate();
  Log::SetSink([this](bool isError, bool shown, std::string_view line) { Write(isError, shown, line); });
  // Without the file, standard error is the only log left: quiet echo would lose every other line.
  if (!file_ && echo_ == Echo::shown) echo_ = Echo::all;
  if (!file_) Log::Problem("Cannot open the log file " + path_.string() + "; logging to standard error only.");
}

LogFile::~LogFile() {
  // The sink holds `this`, so it must go before the file is closed and the object ends.
  Log::SetSink({});
  if (file_) std::fclose(file_);
}

std::filesystem::path LogFile::OldFile(int n) const {
  std::filesystem::path p = path_;
  p += "." + std::to_string(n);
  return p;
}

void LogFile::Rotate() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  std::error_code ec;
  if (keepOld_ <= 0) {
    std::filesystem::remove(path_, ec);
  } else {
    std::filesystem::remove(OldFile(keepOld_), ec);
    // From the highest number down, so that no rename lands on a file still to be moved. With
    // keepOld 3: .3 is removed, .2 becomes .3, .1 becomes .2, then the current file becomes .1.
    for (int n = keepOld_ - 1; n >= 1; --n)
      if (std::filesystem::exists(OldFile(n), ec)) std::filesystem::rename(OldFile(n), OldFile(n + 1), ec);
    std::filesystem::rename(path_, OldFile(1), ec);
  }
  file_ = PrivateFiles::OpenForAppend(path_);
  bytes_ = 0;
}

void LogFile::Write(bool isError, bool shown, std::string_view line) {
  const char* level = isError ? "error" : "info";
  if (echo_ == Echo::all || (echo_ == Echo::shown && shown))
    std::fprintf(stderr, "%s: %.*s\n", level, static_cast<int>(line.size()), line.data());
  if (!file_) return;
  // The file outlives a run and gathers many of them: each line says when it was written.
  char stamp[40];
  StampInto(stamp, std::chrono::system_clock::now());
  const std::size_t length =
      std::char_traits<char>::length(stamp) + 1 + std::char_traits<char>::length(level) + 2 + line.size() + 1;
  if (bytes_ > 0 && bytes_ + length > maxBytes_) {
    Rotate();
    if (!file_) return;
  }
  std::fprintf(file_, "%s %s: %.*s\n", stamp, level, static_cast<int>(line.size()), line.data());
  std::fflush(file_);
  bytes_ += length;
}

}  // namespace rb

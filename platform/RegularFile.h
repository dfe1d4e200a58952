// Opening the files the game keeps or reads in its folders (the log, analytics, the sound cache,
// screenshots, local documents and assets) as regular files only. A FIFO or a device put in
// their place would block open() or every read for good, before the first frame, so the open
// itself never waits (O_NONBLOCK) and anything but a regular file is refused at once.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

namespace rb::regularfile {

// A descriptor of `file` opened with `flags` (O_RDONLY, O_WRONLY | O_CREAT ...), blocking again
// for its reads and writes; -1 when it cannot be opened or is not a regular file (errno is
// EINVAL for that case).
inline int Open(const std::filesystem::path& file, int flags, mode_t mode = 0600) {
  const int fd = ::open(file.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

// As Open, as a stdio stream with `mode` ("rb", "wb", "a"); nullptr when it cannot.
inline std::FILE* OpenStream(const std::filesystem::path& file, int flags, const char* mode) {
  const int fd = Open(file, flags);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, mode);
  if (!f) ::close(fd);
  return f;
}

// Why the last Open failed, in plain words.
inline std::string Why() {
  return errno == EINVAL ? std::string("not a regular file") : std::string(std::strerror(errno));
}

// The whole of `file`, or nothing with `error` set when it cannot be opened, is not a regular
// file or is longer than `maxBytes`.
inline std::optional<std::string> Read(const std::filesystem::path& file, std::size_t maxBytes,
                                       std::string* error = nullptr) {
  const int fd = Open(file, O_RDONLY);
  if (fd < 0) {
    if (error) *error = "cannot open the file (" + Why() + ")";
    return std::nullopt;
  }
  std::string text;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (error) *error = "cannot read the file (" + std::string(std::strerror(errno)) + ")";
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    if (text.size() + static_cast<std::size_t>(n) > maxBytes) {
      if (error) *error = "the file is larger than " + std::to_string(maxBytes) + " bytes";
      ::close(fd);
      return std::nullopt;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

}  // namespace rb::regularfile

#include "engine/services/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "platform/RegularFile.h"

namespace rb {

bool PrivateFiles::CreateFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  if (folder.empty()) return true;
  // Walk up to the first folder that exists, then create the rest downwards, each private.
  std::vector<std::filesystem::path> missing;
  for (std::filesystem::path p = folder; !p.empty() && !std::filesystem::exists(p, ec); p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    // mkdir's mode is narrowed by the umask only, never widened, so 0700 is what results.
    if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return std::filesystem::is_directory(folder, ec);
}

bool PrivateFiles::CreateFile(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  if (errno != EEXIST) return false;
  // A link the player made to keep the file elsewhere, its target not there yet: the target is
  // made here, private like the rest, rather than by whoever opens it next with its own mode.
  struct stat link {};
  struct stat target {};
  if (::lstat(file.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && ::stat(file.c_str(), &target) != 0 &&
      errno == ENOENT) {
    fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) return false;
    ::close(fd);
  }
  return true;
}

std::FILE* PrivateFiles::OpenForAppend(const std::filesystem::path& file) {
  return regularfile::OpenStream(file, O_WRONLY | O_APPEND | O_CREAT, "a");
}

}  // namespace rb

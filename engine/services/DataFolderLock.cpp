#include "engine/services/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/services/PrivateFiles.h"

namespace rb {

DataFolderLock::DataFolderLock(const std::filesystem::path& folder) : file_(folder / "ragbrawl.lock") {
  PrivateFiles::CreateFolder(folder);
  // Never blocks in open (a FIFO in its place), never follows a link out of the folder, and is
  // not handed to the programs the game starts (a browser would hold the lock after we quit).
  fd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd_ < 0) {
    why_ = std::string("the lock file cannot be opened: ") + std::strerror(errno);
    return;
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    why_ = "the lock file is not a regular file";
    ::close(fd_);
    fd_ = -1;
    return;
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error == EWOULDBLOCK) {
      result_ = Result::InUse;
      char pid[32] = {};
      const ssize_t n = ::pread(fd_, pid, sizeof pid - 1, 0);
      std::string holder = n > 0 ? std::string(pid, static_cast<std::size_t>(n)) : std::string();
      while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
      why_ =
          "another copy of the game" + (holder.empty() ? std::string() : " (process " + holder + ")") + " plays on it";
    } else {
      why_ = std::string("the lock cannot be taken: ") + std::strerror(error);
    }
    ::close(fd_);
    fd_ = -1;
    return;
  }
  result_ = Result::Held;
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd_, 0) == 0) (void)!::pwrite(fd_, pid.data(), pid.size(), 0);
}

DataFolderLock::~DataFolderLock() {
  // Closing the file releases the lock; the file stays, so that the next start opens the same one.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace rb

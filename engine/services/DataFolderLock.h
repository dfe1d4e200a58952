// One game per data folder. Two copies playing on one folder would each write their own
// progress over the other's, key by key; so a run holds an exclusive lock on "ragbrawl.lock" in
// the folder for as long as it lives, and a second start finds it taken. The lock goes with the
// process however it ends (a crash or a kill included), so a file left behind never locks
// anybody out. The file holds the holder's process id, for the message of the second start.
//
// Ownership: the object owns the open lock file; destroying it releases the lock.
#pragma once

#include <filesystem>
#include <string>

namespace rb {

class DataFolderLock {
 public:
  enum class Result {
    Held,         // this run has the folder to itself
    InUse,        // another run holds it
    Unavailable,  // the folder cannot be locked (not writable, an odd file in the lock's place)
  };

  // Creates the folder (private) when missing and takes the lock without waiting.
  explicit DataFolderLock(const std::filesystem::path& folder);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  Result result() const { return result_; }
  // For InUse and Unavailable: why, in a few words ("another copy of the game (process 4242)
  // plays on it").
  const std::string& why() const { return why_; }
  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  int fd_ = -1;
  Result result_ = Result::Unavailable;
  std::string why_;
};

}  // namespace rb

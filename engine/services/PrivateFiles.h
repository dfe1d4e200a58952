// Files and folders of the player's data (progress, analytics, the log) are the player's own:
// whatever the process umask says, a folder this game creates is 0700 and a file 0600. Folders
// and files that already exist keep their modes, so a data folder the player chose (even /tmp)
// is never changed.
#pragma once

#include <cstdio>
#include <filesystem>

namespace rb {

class PrivateFiles {
 public:
  static constexpr std::filesystem::perms kFolderMode = std::filesystem::perms::owner_all;
  static constexpr std::filesystem::perms kFileMode =
      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

  // Creates `folder` and any missing parents, each new one 0700. False when it is not a folder
  // afterwards.
  static bool CreateFolder(const std::filesystem::path& folder);
  // Creates `file` empty with mode 0600 when it does not exist (the target of a link that points
  // nowhere yet included); an existing one is untouched.
  // False when it could not be created.
  static bool CreateFile(const std::filesystem::path& file);
  // Opens `file` for appending, creating it 0600 when missing; nullptr when it cannot or when it
  // is not a regular file (the open never waits on a FIFO).
  static std::FILE* OpenForAppend(const std::filesystem::path& file);
};

}  // namespace rb

// Runs the built ragbrawl executable as a separate process, its standard output and error
// captured in files of a folder, and waits for it.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Filters the environment, spawns the program with descriptors 1 and 2 opened on files, blocks
// until it ends, then reads both files back. With files instead of pipes, a child that prints a
// lot cannot stall on a full pipe during the wait. Runs given the same folder reuse the same two
// file names.
extern char** environ;

namespace rb::test {

struct ProcessResult {
  // Stays -1 when the spawn fails or a signal ends the process.
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// `unset` names environment variables the process does not inherit. A process still running
// after `limitSeconds` (0: no limit) is killed and gives exit code -1, so a game that hangs
// fails its test instead of holding it.
inline ProcessResult RunRagbrawl(const std::vector<std::string>& args, const std::filesystem::path& dir,
                                 const std::vector<std::string>& unset = {}, double limitSeconds = 0) {
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool keep = true;
    for (const std::string& name : unset) keep = keep && entry.rfind(name + "=", 0) != 0;
    if (keep) env.push_back(*e);
  }
  env.push_back(nullptr);
  std::vector<std::string> all = {std::string(RAGBRAWL_BINARY_DIR) + "/app/ragbrawl"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto outFile = dir / "stdout.txt", errFile = dir / "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  ProcessResult r;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data()) == 0) {
    int status = 0;
    if (limitSeconds > 0) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
      while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
          kill(pid, SIGKILL);
          waitpid(pid, &status, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    } else {
      waitpid(pid, &status, 0);
    }
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  r.out = ReadFile(outFile);
  r.err = ReadFile(errFile);
  return r;
}

}  // namespace rb::test

/*
 * Vets an address, then either records it or starts the configured program with the address as its
 * only argument. OpenURL collects ended children first. An address joins opened_ once it is
 * recorded or the spawn has succeeded, and a launched child's pid stays in children_ until Reap
 * sees that it has ended.
 */
#include "engine/services/LinkOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "platform/Engine.h"
#include "platform/UrlResolve.h"

extern char** environ;

namespace rb {

namespace {

// The address as a log line may show it: control characters would forge lines of their own.
std::string Printable(std::string_view text) {
  std::string out;
  for (char c : text.substr(0, 300)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  if (text.size() > 300) out += "...";
  return out;
}

}  // namespace

LinkOpener::LinkOpener(Mode mode, std::string program) : mode_(mode), program_(std::move(program)) {}

LinkOpener::~LinkOpener() { Reap(); }

bool LinkOpener::IsAllowed(std::string_view url) {
  if (url.empty() || url.size() > 8192) return false;
  for (char c : url)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  const std::string scheme = url::Scheme(url);
  if (scheme != "http" && scheme != "https" && scheme != "file") return false;
  // Something after "scheme://": a host, or for file:// a path.
  const std::string_view rest = url.substr(scheme.size() + 1);
  return rest.size() > 2 && rest.substr(0, 2) == "//";
}

bool LinkOpener::OpenURL(std::string_view url) {
  Reap();
  if (!IsAllowed(url)) {
    Log::Error("Link opener: refusing to open \"" + Printable(url) +
               "\"; only http://, https:// and file:// addresses are opened.");
    return false;
  }
  std::string address(url);
  if (mode_ == Mode::Record) {
    Log::Info("Link opener: would open " + address);
    opened_.push_back(std::move(address));
    return true;
  }
  std::string program = program_;
  char* argv[] = {program.data(), address.data(), nullptr};
  pid_t pid = 0;
  // posix_spawnp returns the error number itself, so rc, not errno, goes to strerror. Zero means a
  // child was started, not that it managed to open the address.
  const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    Log::Error("Link opener: cannot start " + program_ + " to open " + Printable(url) + ": " + std::strerror(rc));
    return false;
  }
  children_.push_back(pid);
  // argv points into address, so the string may be moved only after the spawn call has returned.
  opened_.push_back(std::move(address));
  return true;
}

void LinkOpener::Update() { Reap(); }

void LinkOpener::Reap() {
  for (auto it = children_.begin(); it != children_.end();) {
    int status = 0;
    // WNOHANG makes waitpid return 0 for a child still running, which stays listed. ECHILD means
    // there is nothing left to wait for under that pid, so it is dropped too; otherwise it would
    // stay in the list for good.
    const pid_t r = waitpid(*it, &status, WNOHANG);
    if (r == *it || (r < 0 && errno == ECHILD))
      it = children_.erase(it);
    else
      ++it;
  }
}

}  // namespace rb

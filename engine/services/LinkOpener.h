// Opens links with the desktop's opener (xdg-open), started with an argument vector through
// posix_spawnp, never a shell, and never waited on. Headless, it only records the address and
// writes an info line, so that tests and autoplay runs can see what would have opened.
//
// Only http://, https:// and file:// addresses are opened: a link opener must not become a way
// to launch other schemes or commands.
//
// Ownership: started openers run on by themselves; Update() (once per frame) and the
// destructor collect the ones that have finished, without blocking, so none lingers as a zombie.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "platform/Review.h"

namespace rb {

class LinkOpener final : public UrlOpener {
 public:
  enum class Mode { Launch, Record };

  // `program` is looked up on PATH unless it holds a '/'.
  explicit LinkOpener(Mode mode, std::string program = "xdg-open");
  ~LinkOpener() override;
  LinkOpener(const LinkOpener&) = delete;
  LinkOpener& operator=(const LinkOpener&) = delete;

  bool OpenURL(std::string_view url) override;
  void Update();

  // Every address accepted, in order (launched or, headless, recorded).
  const std::vector<std::string>& opened() const { return opened_; }
  std::size_t running() const { return children_.size(); }

  static bool IsAllowed(std::string_view url);

 private:
  void Reap();

  Mode mode_;
  std::string program_;
  std::vector<std::string> opened_;
  std::vector<pid_t> children_;
};

}  // namespace rb

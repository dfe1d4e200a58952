// The window on an X server of its own with no window manager (plain Xvfb), as on a bare
// session: the fullscreen switch must make the window cover the display for real, and what the
// game draws for (the drawable size and the input's screen) must be the size the window has on
// the server, after the switch and back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/desktop/DesktopWindow.h"
#include "engine/desktop/X11Probe.h"

extern char** environ;

namespace rb {
namespace {

std::optional<std::string> Xvfb() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin"})
    if (std::filesystem::exists(std::string(dir) + "/Xvfb")) return std::string(dir) + "/Xvfb";
  return std::nullopt;
}

// An Xvfb server on a display number it picks itself, gone with the object.
class XServer {
 public:
  XServer(const std::string& binary, int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> args = {binary, "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", screen};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    char c = 0;
    while (pid_ && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~XServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = 0;
  std::string display_;
};

struct Size {
  int width, height;
};

// Pumps events until the window's sizes, the input's screen and the server's size all read
// `want`, for up to two seconds; whatever they read last.
struct Seen {
  Size window, drawable, screen, server;
};
Seen SettleAt(DesktopWindow& w, InputState& input, Size want) {
  Seen s{};
  for (int i = 0; i < 100; ++i) {
    w.PumpEvents(input);
    const auto server = X11Probe::ServerSize(w.sdlWindow());
    s = {{w.windowWidth(), w.windowHeight()},
         {w.drawableWidth(), w.drawableHeight()},
         {input.snapshot().screenWidth, input.snapshot().screenHeight},
         server ? Size{server->width, server->height} : Size{-1, -1}};
    auto is = [&](Size z) { return z.width == want.width && z.height == want.height; };
    if (is(s.window) && is(s.drawable) && is(s.screen) && is(s.server)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return s;
}

void ExpectAt(const Seen& s, Size want, const std::string& what) {
  for (const auto& [name, z] : {std::pair{"window", s.window},
                                {"drawable", s.drawable},
                                {"input screen", s.screen},
                                {"window on the server", s.server}}) {
    EXPECT_EQ(z.width, want.width) << what << ": " << name;
    EXPECT_EQ(z.height, want.height) << what << ": " << name;
  }
}

TEST(DesktopWindowTest, FullscreenWithoutAWindowManagerCoversTheDisplayAndTheSizesFollowThereAndBack) {
  const auto binary = Xvfb();
  if (!binary) GTEST_SKIP() << "no Xvfb here";
  struct Case {
    Size screen, window;
  };
  const Case cases[] = {{{1280, 720}, {800, 600}}, {{1920, 1080}, {1280, 720}}};
  // The servers are the test's own: whatever display and driver the run had come back after it.
  struct Restore {
    std::vector<std::pair<const char*, std::optional<std::string>>> vars;
    ~Restore() {
      for (const auto& [name, value] : vars)
        if (value)
          setenv(name, value->c_str(), 1);
        else
          unsetenv(name);
    }
  } restore;
  for (const char* name : {"DISPLAY", "SDL_VIDEODRIVER"}) {
    const char* v = std::getenv(name);
    restore.vars.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.screen.width) + "x" + std::to_string(c.screen.height);
    SCOPED_TRACE(what);
    XServer server(*binary, c.screen.width, c.screen.height);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    WindowOptions o;
    o.width = c.window.width, o.height = c.window.height;
    o.vsync = false;
    auto w = DesktopWindow::Open(o);
    if (!w) GTEST_SKIP() << "no OpenGL 3.3 window on Xvfb here";
    EXPECT_FALSE(X11Probe::WindowManagerRuns(w->sdlWindow()));
    InputState input;
    ExpectAt(SettleAt(*w, input, c.window), c.window, "windowed");

    w->SetFullscreen(true);
    EXPECT_TRUE(w->fullscreen());
    ExpectAt(SettleAt(*w, input, c.screen), c.screen, "fullscreen");

    w->SetFullscreen(false);
    EXPECT_FALSE(w->fullscreen());
    ExpectAt(SettleAt(*w, input, c.window), c.window, "windowed again");
    w.reset();
  }
}

}  // namespace
}  // namespace rb

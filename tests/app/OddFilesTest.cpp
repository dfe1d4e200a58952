// Files in the data folder that are not regular files, the asset checker, and stopping a game
// that is stuck.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/QuitSignals.h"
#include "content/AssetPaths.h"
#include "platform/UrlResolve.h"
#include "support/RagbrawlProcess.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

namespace fs = std::filesystem;

// A FIFO where the game keeps or reads a file would block its open for good, before the first
// frame: each is passed over (and said so), and the game plays on.
TEST(OddFiles, AFifoInPlaceOfAFileOfTheGameNeverBlocksIt) {
  struct Case {
    const char* name;
    const char* fifo;                    // made in the data folder
    std::vector<std::string> extraArgs;  // "@" stands for the FIFO's path, "@url" for its address
    int exitCode = 0;                    // 2: refused as an argument
    bool replaced = false;               // a regular file is written in its place
  };
  const Case cases[] = {
      {"log", "ragbrawl.log", {}},
      {"analytics", "analytics.jsonl", {}},
      {"sound cache", "sounds.cache", {}, 0, true},
      {"remote directory", "directory.plist", {"--config-url", "@url"}},
      {"settings file", "settings.json", {"--settings", "@"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const fs::path data = dir.path() / "data";
    fs::create_directories(data);
    const fs::path fifo = data / c.fifo;
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::string> args = {"--headless", "--autoplay", "--fights", "1",          "--seed",
                                     "3",          "--mode",     "ragdoll",  "--data-dir", data.string()};
    for (const std::string& a : c.extraArgs)
      args.push_back(a == "@" ? fifo.string() : a == "@url" ? url::FromPath(fifo) : a);
    const test::ProcessResult r = test::RunRagbrawl(args, dir.path(), {}, 30);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    if (c.exitCode == 0) {
      EXPECT_NE(r.out.find("fight=1 "), std::string::npos) << r.err;
    }
    struct stat st {};
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_EQ(S_ISREG(st.st_mode), c.replaced);
  }
}

// The first signal asks the game to quit; a second ends a process stuck where the frame loop
// never looks (here, a read that never returns) at once.
TEST(OddFiles, ASecondQuitSignalEndsAStuckGameAtOnce) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    int ready[2], never[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(never), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      QuitSignals::Install();
      raise(signal);
      const char asked = QuitSignals::requested() ? 'y' : 'n';
      (void)!write(ready[1], &asked, 1);
      char byte;
      (void)!read(never[0], &byte, 1);  // nothing is ever written: stuck
      _exit(0);
    }
    char asked = 0;
    ASSERT_EQ(read(ready[0], &asked, 1), 1);
    EXPECT_EQ(asked, 'y') << "the first signal asks to quit and the process lives on";
    kill(child, signal);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    pid_t done = 0;
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (done == 0) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      ADD_FAILURE() << "the second signal did not end the process";
    } else {
      EXPECT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    }
    for (int fd : {ready[0], ready[1], never[0], never[1]}) close(fd);
  }
}

TEST(OddFiles, CheckAssetsExitsZeroOnTheShippedFilesAndOneWithALinePerProblem) {
  test::TempDir dir;
  test::ProcessResult shipped = test::RunRagbrawl({"--check-assets"}, dir.path(), {}, 30);
  EXPECT_EQ(shipped.exitCode, 0) << shipped.out;
  EXPECT_EQ(shipped.out, "");

  const fs::path copy = dir.path() / "assets";
  fs::copy(AssetPaths::Find(), copy, fs::copy_options::recursive);
  std::ofstream(copy / "poses" / "guard.json") << R"({"name": "Guard", "points": {"hips": "here"}})";
  std::ofstream(copy / "guns.json") << "not json";
  std::ofstream(copy / "settings.json") << R"({"storePageUrl": 7})";
  test::ProcessResult bad = test::RunRagbrawl({"--check-assets", copy.string()}, dir.path(), {}, 30);
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.out.find("guns.json: "), std::string::npos) << bad.out;
  EXPECT_NE(bad.out.find("poses/guard.json: points.hips: is \"here\", not a list of three numbers"), std::string::npos)
      << bad.out;
  EXPECT_NE(bad.out.find("poses/guard.json: points.head: is missing"), std::string::npos) << bad.out;
  EXPECT_NE(bad.out.find("settings.json: field \"storePageUrl\""), std::string::npos) << bad.out;

  test::ProcessResult none = test::RunRagbrawl({"--check-assets", (dir.path() / "none").string()}, dir.path(), {}, 30);
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.out.find("not a folder"), std::string::npos);
}

}  // namespace
}  // namespace rb

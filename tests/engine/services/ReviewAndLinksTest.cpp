// The simulated store-review flow and the link opener (recorded headless, spawned otherwise).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/services/LinkOpener.h"
#include "engine/services/SimulatedReviewFlow.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

// Ties the simulated flow to a frame loop: StepSeconds runs frames, each frame's Services phase
// calls flow.Update(), and that lets pending steps complete. The manager takes no flow as an
// argument and reaches the one set through StoreReview::Install.
class ReviewFlowTest : public ::testing::Test {
 protected:
  ReviewFlowTest() {
    fixture.loop.AddHook(FrameLoop::Phase::Services, [this] { flow.Update(); });
    StoreReview::Install(&flow);
  }
  // The installed pointer is global and would outlive flow; the test without a flow also relies on
  // it being cleared.
  ~ReviewFlowTest() override { StoreReview::Install(nullptr); }

  test::SceneFixture fixture;
  SimulatedReviewFlow flow{ReviewSimulationSettings{}};
  ReviewManager manager;
};

TEST_F(ReviewFlowTest, OutcomesFollowTheSettings) {
  struct Case {
    const char* outcome;
    bool requestOk;
    bool launchOk;
  };
  const Case cases[] = {{"ok", true, true}, {"requestFails", false, false}, {"launchFails", true, false}};
  int prompts = 0;
  for (const Case& c : cases) {
    flow.settings.outcome = c.outcome;
    // With a latency of 0.3 s, the check after 0.2 s must find the request open and the one after
    // 0.4 s must find it done.
    flow.settings.latencySeconds = 0.3f;
    auto request = manager.RequestReviewFlow();
    fixture.StepSeconds(0.2f);
    EXPECT_FALSE(request->isDone()) << c.outcome << ": completes after its latency";
    fixture.StepSeconds(0.2f);
    ASSERT_TRUE(request->isDone()) << c.outcome;
    EXPECT_EQ(request->isSuccessful(), c.requestOk) << c.outcome;
    EXPECT_EQ(request->reviewInfo.has_value(), c.requestOk) << c.outcome;
    if (!request->isSuccessful()) {
      EXPECT_FALSE(request->error.empty());
      // A failed request carries no reviewInfo, so there is nothing to launch.
      continue;
    }
    auto launch = manager.LaunchReviewFlow(*request->reviewInfo);
    EXPECT_FALSE(launch->isDone()) << "never completed inside the call";
    fixture.StepSeconds(0.4f);
    ASSERT_TRUE(launch->isDone());
    EXPECT_EQ(launch->isSuccessful(), c.launchOk) << c.outcome;
    // Adds 1 only when the launch succeeds. The flow's own counter runs on across the cases, so it
    // reads 1 after "ok" and stays 1 through both failures.
    prompts += c.launchOk;
    EXPECT_EQ(flow.promptsShown(), prompts) << c.outcome;
  }
}

TEST_F(ReviewFlowTest, ATokenLaunchesOnce) {
  auto request = manager.RequestReviewFlow();
  fixture.StepSeconds(0.4f);
  ASSERT_TRUE(request->isSuccessful());
  auto first = manager.LaunchReviewFlow(*request->reviewInfo);
  // Both launches use one token before any frame has run, so only one may succeed even though the
  // first is still in flight.
  auto again = manager.LaunchReviewFlow(*request->reviewInfo);
  auto forged = manager.LaunchReviewFlow(ReviewInfo{"made-up"});
  fixture.StepSeconds(0.4f);
  EXPECT_TRUE(first->isSuccessful());
  EXPECT_FALSE(again->isSuccessful());
  EXPECT_FALSE(forged->isSuccessful());
  EXPECT_EQ(flow.promptsShown(), 1);
  // The refused launches must leave the queue as well, not just the successful one.
  EXPECT_EQ(flow.pending(), 0u);
}

// No frame loop exists here to finish anything later, so both steps must already be done, and
// failed, when the call returns.
TEST(ReviewManager, WithoutAFlowEveryStepFailsAtOnce) {
  ReviewManager manager;
  auto request = manager.RequestReviewFlow();
  EXPECT_TRUE(request->isDone());
  EXPECT_FALSE(request->isSuccessful());
  auto launch = manager.LaunchReviewFlow(ReviewInfo{"x"});
  EXPECT_TRUE(launch->isDone());
  EXPECT_FALSE(launch->isSuccessful());
}

// Accepts http, https and file in either letter case. Refused are an empty address, other or
// absent schemes, a scheme with nothing after it, a line break, and an address of over 9000
// characters.
TEST(LinkOpener, RecordsAllowedAddressesAndRefusesTheRest) {
  struct Case {
    std::string url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://127.0.0.1/store", true},
      {"HTTP://127.0.0.1/x", true},
      {"file:///tmp/privacy.html", true},
      {"", false},
      {"127.0.0.1/page", false},
      {"javascript:alert(1)", false},
      {"mailto:someone@127.0.0.1", false},
      {"--help", false},
      {"https:", false},
      {"https://127.0.0.1/a\nforged log line", false},
      {"https://127.0.0.1/" + std::string(9000, 'a'), false},
  };
  LinkOpener opener(LinkOpener::Mode::Record);
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    test::LogCapture log;
    EXPECT_EQ(opener.OpenURL(c.url), c.allowed) << c.url.substr(0, 40);
    EXPECT_EQ(log.HasError("refusing"), !c.allowed) << c.url.substr(0, 40);
    // The refused address with a line break must not bring that break into the log, where it would
    // look like a second entry.
    for (const std::string& line : log.errors) EXPECT_EQ(line.find('\n'), std::string::npos);
    if (c.allowed) expected.push_back(c.url);
  }
  EXPECT_EQ(opener.opened(), expected);
  EXPECT_EQ(opener.running(), 0u) << "headless never starts a program";
}

// Puts `dir` first on PATH while alive.
class PathPrefix {
 public:
  explicit PathPrefix(const std::filesystem::path& dir) {
    const char* old = std::getenv("PATH");
    // Copied before setenv, because changing the environment may invalidate the pointer from
    // getenv.
    if (old) saved_ = old;
    setenv("PATH", (dir.string() + ":" + saved_).c_str(), 1);
  }
  ~PathPrefix() { setenv("PATH", saved_.c_str(), 1); }

 private:
  std::string saved_;
};

TEST(LinkOpener, LaunchPassesTheAddressAsOneArgumentWithoutAShell) {
  test::TempDir dir;
  const auto fake = dir.path() / "xdg-open";
  {
    // The block closes the script before it is started; Linux refuses to execute a file that is
    // still open for writing.
    std::ofstream script(fake);
    // Writes the argument count and then each argument on its own line to args.txt, next to the
    // script itself.
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$(dirname \"$0\")/args.txt\"\n";
  }
  std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
  // The folder goes in front of the old PATH instead of replacing it, so the script can still find
  // dirname.
  PathPrefix path(dir.path());

  // Holds characters a shell would act on: & and ; split commands, $( ) and backticks run them,
  // and the space splits words. Handed over directly, the text arrives unchanged as one argument.
  const std::string url = "http://127.0.0.1:9/a?x=1&y=$(touch pwned);`touch pwned2` 'q'";
  LinkOpener opener(LinkOpener::Mode::Launch);
  ASSERT_TRUE(opener.OpenURL(url));
  EXPECT_EQ(opener.opened(), std::vector<std::string>{url});
  // Wait for the fake opener to finish; Update() collects it.
  for (int i = 0; i < 1000 && opener.running() > 0; ++i) {
    // Waits 10 ms per turn, so at most about 10 s before the test gives up.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    opener.Update();
  }
  ASSERT_EQ(opener.running(), 0u);

  std::ifstream in(dir.path() / "args.txt");
  std::string count, arg;
  std::getline(in, count);
  std::getline(in, arg);
  EXPECT_EQ(count, "1");
  EXPECT_EQ(arg, url);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "pwned"));
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  EXPECT_FALSE(std::filesystem::exists("pwned2"));
}

// A program that cannot be started makes OpenURL itself return false, and the address is not added
// to opened().
TEST(LinkOpener, MissingProgramIsAnErrorNotASuccess) {
  test::TempDir dir;
  PathPrefix path(dir.path());
  LinkOpener opener(LinkOpener::Mode::Launch, "ragbrawl-no-such-opener");
  test::LogCapture log;
  EXPECT_FALSE(opener.OpenURL("https://127.0.0.1/store"));
  EXPECT_TRUE(log.HasError("cannot start"));
  EXPECT_TRUE(opener.opened().empty());
  EXPECT_EQ(opener.running(), 0u);
}

}  // namespace
}  // namespace rb

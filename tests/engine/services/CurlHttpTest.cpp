/*
 * Checks a polled HTTP client against files in a temporary directory and a small server on the
 * loopback address. Get returns a shared request straight away, and the test then calls Poll until
 * that request reports isDone. The outcome is read from the request itself: text and responseCode
 * on success, httpError when a server answered with an error status, networkError when no usable
 * answer came, and timedOut beside networkError when the time limit ended it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "engine/services/CurlHttp.h"
#include "platform/UrlResolve.h"
#include "support/LocalHttpServer.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

using namespace std::chrono_literals;

// Polls as a frame loop would, until the request is done or `limit` passes.
bool PollUntilDone(CurlHttp& http, const HttpRequest& r, std::chrono::milliseconds limit = 10s) {
  // The deadline uses the steady clock, so a change of system time can't shorten or stretch it.
  // When it passes, the function returns false and the caller's ASSERT fails instead of the test
  // hanging.
  auto end = std::chrono::steady_clock::now() + limit;
  while (!r.isDone() && std::chrono::steady_clock::now() < end) {
    http.Poll();
    std::this_thread::sleep_for(1ms);
  }
  return r.isDone();
}

class CurlHttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The unnamed stream closes at the end of the statement, so the text is on disk before a
    // request reads it.
    std::ofstream(dir.path() / "hello.txt") << "hello from disk";
    std::filesystem::create_directories(dir.path() / "with space");
    std::ofstream(dir.path() / "with space" / "doc.plist") << "<plist/>";
  }
  // Declared before the client, so it is destroyed after it.
  test::TempDir dir;
  CurlHttp http;
};

TEST_F(CurlHttpTest, ReadsFileUrlsIncludingPathsThatNeedEscaping) {
  auto plain = http.Get(url::FromPath(dir.path() / "hello.txt"), 5);
  auto spaced = http.Get(url::FromPath(dir.path() / "with space" / "doc.plist"), 5);
  ASSERT_TRUE(PollUntilDone(http, *plain));
  ASSERT_TRUE(PollUntilDone(http, *spaced));
  EXPECT_FALSE(plain->networkError || plain->httpError) << plain->error;
  EXPECT_EQ(plain->error, "");
  EXPECT_EQ(plain->text, "hello from disk");
  EXPECT_EQ(spaced->text, "<plist/>") << spaced->error;
}

TEST_F(CurlHttpTest, MissingFileIsANetworkErrorWithText) {
  auto r = http.Get(url::FromPath(dir.path() / "absent.txt"), 5);
  ASSERT_TRUE(PollUntilDone(http, *r));
  EXPECT_TRUE(r->networkError);
  EXPECT_FALSE(r->httpError);
  EXPECT_NE(r->error, "");
}

TEST_F(CurlHttpTest, HttpSuccessAndErrorStatuses) {
  test::LocalHttpServer server(dir.path());
  auto ok = http.Get(server.Url("/hello.txt"), 5);
  auto missing = http.Get(server.Url("/nothing-here.txt"), 5);
  auto broken = http.Get(server.Url("/status/500"), 5);
  for (auto* r : {&ok, &missing, &broken}) ASSERT_TRUE(PollUntilDone(http, **r)) << (*r)->url;

  EXPECT_EQ(ok->responseCode, 200);
  EXPECT_FALSE(ok->networkError || ok->httpError);
  EXPECT_EQ(ok->error, "");
  EXPECT_EQ(ok->text, "hello from disk");

  EXPECT_EQ(missing->responseCode, 404);
  EXPECT_TRUE(missing->httpError);
  EXPECT_FALSE(missing->networkError);
  EXPECT_NE(missing->error, "");

  EXPECT_EQ(broken->responseCode, 500);
  EXPECT_TRUE(broken->httpError);
}

TEST_F(CurlHttpTest, RefusedConnectionAndEmptyOrForeignAddressesFail) {
  auto refused = http.Get("http://127.0.0.1:" + std::to_string(test::ClosedLoopbackPort()) + "/x", 5);
  auto empty = http.Get("", 5);
  auto foreign = http.Get("ftp://127.0.0.1/x", 5);
  for (auto* r : {&refused, &empty, &foreign}) {
    ASSERT_TRUE(PollUntilDone(http, **r)) << (*r)->url;
    EXPECT_TRUE((*r)->networkError) << (*r)->url;
    EXPECT_NE((*r)->error, "") << (*r)->url;
    EXPECT_FALSE((*r)->timedOut) << (*r)->url;
  }
}

// The client for addresses from the network reads no local file, directly or through a
// redirect, and speaks no scheme but http and https; the web still works through it.
TEST_F(CurlHttpTest, TheWebOnlyClientRefusesEverythingButHttpAndHttps) {
  test::LocalHttpServer server(dir.path());
  CurlHttp web(CurlHttp::Schemes::WebOnly);
  const std::string local = url::FromPath(dir.path() / "hello.txt");
  const std::string closed = "127.0.0.1:" + std::to_string(test::ClosedLoopbackPort());
  for (const std::string& address :
       {local, std::string("file:///dev/stdin"), server.Url("/redirect?to=" + local), "ftp://" + closed + "/x",
        "dict://" + closed + "/x", "gopher://" + closed + "/x", "tftp://" + closed + "/x", "scp://" + closed + "/x"}) {
    SCOPED_TRACE(address);
    // The redirect case starts at an allowed http address and only then points to a file, so
    // checking just the first address would not be enough.
    auto r = web.Get(address, 5);
    ASSERT_TRUE(PollUntilDone(web, *r));
    EXPECT_TRUE(r->networkError || r->httpError);
    EXPECT_NE(r->error, "");
    EXPECT_EQ(r->text.find("hello from disk"), std::string::npos);
  }
  auto ok = web.Get(server.Url("/hello.txt"), 5);
  ASSERT_TRUE(PollUntilDone(web, *ok));
  EXPECT_EQ(ok->text, "hello from disk") << ok->error;
}

TEST_F(CurlHttpTest, TimeoutIsWallClockAndFlagged) {
  test::LocalHttpServer server(dir.path());
  // The server answers after 3000 ms, ten times the 0.3 s limit, so the timeout has to end this
  // request first. The second one passes 0, and its 600 ms wait shows that 0 means no limit rather
  // than an immediate one.
  auto slow = http.Get(server.Url("/delay/3000/hello.txt"), 0.3f);
  auto patient = http.Get(server.Url("/delay/600/hello.txt"), 0);  // no timeout
  ASSERT_TRUE(PollUntilDone(http, *slow));
  EXPECT_TRUE(slow->timedOut);
  EXPECT_TRUE(slow->networkError);
  EXPECT_NE(slow->error, "");
  ASSERT_TRUE(PollUntilDone(http, *patient));
  EXPECT_FALSE(patient->timedOut);
  EXPECT_EQ(patient->text, "hello from disk");
}

TEST_F(CurlHttpTest, PollNeverBlocksOnASlowServer) {
  test::LocalHttpServer server(dir.path());
  auto r = http.Get(server.Url("/delay/1500/hello.txt"), 5);
  // A Poll that waited for the transfer would have completed it.
  for (int i = 0; i < 20; ++i) http.Poll();
  EXPECT_FALSE(r->isDone());
  ASSERT_TRUE(PollUntilDone(http, *r));
  EXPECT_EQ(r->text, "hello from disk");
}

TEST_F(CurlHttpTest, AbandonedRequestsAreDroppedAndDestructorCompletesTheRest) {
  test::LocalHttpServer server(dir.path());
  std::shared_ptr<HttpRequest> kept;
  {
    auto client = std::make_unique<CurlHttp>();
    // The returned pointer dies with this statement, so after the Poll below only the kept request
    // is pending.
    client->Get(server.Url("/delay/3000/hello.txt"), 0);  // result not kept
    kept = client->Get(server.Url("/delay/3000/hello.txt"), 0);
    client->Poll();
    EXPECT_EQ(client->pending(), 1u);
  }
  // With no timeout and a 3000 ms delay, the request could not have finished by itself: the
  // client's destructor marks it done, with a network error. A caller still watching isDone
  // therefore doesn't wait forever.
  EXPECT_TRUE(kept->isDone());
  EXPECT_TRUE(kept->networkError);
}

}  // namespace
}  // namespace rb

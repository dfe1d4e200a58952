// The SDK's events: who is called when handlers connect, disconnect or call the same event
// again from inside a call, and that a call takes no heap blocks once the event is warm.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/Ads.h"
#include "support/AllocationCounter.h"

namespace rb {
namespace {

TEST(AdsEvent, CallsTheHandlersAttachedAtItsStartAndMayBeReentered) {
  auto ev = std::make_unique<AdsEvent<int>>();
  std::vector<int> calls;  // handler * 10 + argument
  calls.reserve(64);
  std::optional<AdsConnection> a, b, c, d;
  d.emplace();
  a = ev->Connect([&](int x) {
    calls.push_back(10 + x);
    if (x != 1) return;
    *d = ev->Connect([&](int y) {
      calls.push_back(40 + y);
      if (y == 3) d.reset();  // drops its own connection while it runs
    });
    c->Disconnect();
    ev->Invoke(2);
  });
  b = ev->Connect([&](int x) { calls.push_back(20 + x); });
  c = ev->Connect([&](int x) { calls.push_back(30 + x); });

  ev->Invoke(1);
  // The inner call sees D, connected before it began; the outer one goes on with B and skips
  // C, disconnected before its turn, and D, connected after it began.
  EXPECT_EQ(calls, (std::vector<int>{11, 12, 22, 42, 21}));
  calls.clear();
  ev->Invoke(3);
  ev->Invoke(4);
  EXPECT_EQ(calls, (std::vector<int>{13, 23, 43, 14, 24}));

  calls.clear();
  test::AllocationCounter::Start();
  ev->Invoke(5);
  EXPECT_EQ(test::AllocationCounter::Stop(), 0);
  EXPECT_EQ(calls, (std::vector<int>{15, 25}));

  // A handler may destroy the event itself; the call still reaches the rest of its handlers.
  calls.clear();
  a.reset();
  AdsConnection destroyer = ev->Connect([&](int) { ev.reset(); });
  AdsConnection last = ev->Connect([&](int x) { calls.push_back(50 + x); });
  ev->Invoke(6);
  EXPECT_FALSE(ev);
  EXPECT_EQ(calls, (std::vector<int>{26, 56}));
}

}  // namespace
}  // namespace rb

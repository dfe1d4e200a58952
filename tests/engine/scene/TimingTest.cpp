// Sequences, delayed calls, tweens and the physics step under a changing time scale.
#include <gtest/gtest.h>

#include <memory>

#include "platform/Sequence.h"
#include "platform/Tween.h"
#include "support/AllocationCounter.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

using test::SceneFixture;

struct Probe : Component {};

// Runs one kind of wait and records the frame it ended on.
Sequence WaitThenMark(SequenceWait::Kind kind, float seconds, std::uint64_t* doneFrame) {
  if (kind == SequenceWait::Kind::GameTime) co_await WaitForSeconds{seconds};
  if (kind == SequenceWait::Kind::RealTime) co_await WaitForSecondsRealtime{seconds};
  *doneFrame = Time::frameCount;
}

TEST(SequenceWaits, GameAndRealTimeUnderTimeScale) {
  struct Case {
    SequenceWait::Kind kind;
    float timeScale;
    float seconds;
    std::uint64_t expectedFrame;  // frames of 1/60 s after the start frame
  };
  const Case cases[] = {
      {SequenceWait::Kind::GameTime, 1.0f, 1.0f, 60},
      {SequenceWait::Kind::GameTime, 0.5f, 1.0f, 120},   // slow motion stretches game waits
      {SequenceWait::Kind::GameTime, 0.1f, 0.1f, 60},
      {SequenceWait::Kind::RealTime, 0.5f, 1.0f, 60},    // real waits ignore it
      {SequenceWait::Kind::RealTime, 0.0f, 0.5f, 30},    // even when paused
      {SequenceWait::Kind::GameTime, 1.0f, 0.0f, 1},     // a zero wait still yields one frame
  };
  for (const Case& c : cases) {
    SceneFixture f;
    auto* p = f.Create("p")->AddComponent<Probe>();
    Time::timeScale = c.timeScale;
    std::uint64_t done = 0;
    p->StartCoroutine(WaitThenMark(c.kind, c.seconds, &done));
    f.Step(240);
    EXPECT_EQ(done, c.expectedFrame) << "scale " << c.timeScale << " seconds " << c.seconds;
  }
}

TEST(SequenceWaits, TimeScaleChangingMidWait) {
  SceneFixture f;
  auto* p = f.Create("p")->AddComponent<Probe>();
  std::uint64_t done = 0;
  p->StartCoroutine(WaitThenMark(SequenceWait::Kind::GameTime, 1.0f, &done));
  f.Step(30);  // 0.5 s of game time
  Time::timeScale = 0.25f;
  f.Step(60);  // 0.25 s more
  EXPECT_EQ(done, 0u);
  Time::timeScale = 1.0f;
  f.Step(15);  // the last 0.25 s
  EXPECT_EQ(done, 105u);
}

TEST(SequenceWaits, ConditionEndOfFrameAndAsync) {
  SceneFixture f;
  auto* p = f.Create("p")->AddComponent<Probe>();
  struct Op : AsyncOperation {
    bool finished = false;
    bool isDone() const override { return finished; }
  };
  auto op = std::make_shared<Op>();
  bool flag = false;
  std::vector<std::string> steps;
  struct Late : Component {
    std::vector<std::string>* steps;
    void LateUpdate() override { steps->push_back("late"); }
  };
  f.Create("late")->AddComponent<Late>()->steps = &steps;
  auto seq = [&]() -> Sequence {
    steps.push_back("begin");
    co_await WaitUntil{[&] { return flag; }};
    steps.push_back("condition");
    co_await WaitForEndOfFrame{};
    steps.push_back("endOfFrame");
    co_await WaitFor(op);
    steps.push_back("async");
  };
  p->StartCoroutine(seq());
  EXPECT_EQ(steps, (std::vector<std::string>{"begin"}));  // runs at once up to its first wait
  f.Step(3);
  flag = true;
  steps.clear();
  f.Step();
  // The condition resumes before the late hooks; end of frame comes after them in the same frame.
  EXPECT_EQ(steps, (std::vector<std::string>{"condition", "late", "endOfFrame"}));
  steps.clear();
  f.Step(2);
  op->finished = true;
  f.Step();
  EXPECT_EQ(steps, (std::vector<std::string>{"late", "late", "async", "late"}));
}

TEST(SequenceOwnership, EndsWithOwnerAndOnDeactivation) {
  SceneFixture f;
  int ticks = 0;
  auto forever = [&]() -> Sequence {
    for (;;) {
      co_await NextFrame{};
      ++ticks;
    }
  };
  GameObject* g = f.Create("owner");
  auto* p = g->AddComponent<Probe>();
  SequenceHandle h = p->StartCoroutine(forever());
  f.Step(3);
  EXPECT_EQ(ticks, 3);
  g->SetActive(false);
  f.Step(3);
  EXPECT_EQ(ticks, 3);
  EXPECT_TRUE(h.done());

  g->SetActive(true);
  p->StartCoroutine(forever());
  f.Step(2);
  EXPECT_EQ(ticks, 5);
  Destroy(g);
  f.Step(3);
  EXPECT_EQ(ticks, 6);  // the frame of the destroy still ran it
}

Sequence WaitOnShared(std::shared_ptr<int> h) {
  co_await WaitUntil{[&h] { return *h > 0; }};
  co_await WaitWhile{[&h] { return *h > 0; }};
}

// A sequence destroyed while it waits releases what its wait holds exactly once (the
// condition's captures here keep a shared count we can read).
TEST(SequenceOwnership, DestroyedWhileWaitingReleasesItsWaitOnce) {
  auto held = std::make_shared<int>(0);
  {
    SceneFixture f;
    auto* p = f.Create("owner")->AddComponent<Probe>();
    p->StartCoroutine(WaitOnShared(held));
    f.Step(2);
    EXPECT_GT(held.use_count(), 1);
    Destroy(&p->gameObject());
    f.Step();
    EXPECT_EQ(held.use_count(), 1);
  }
  EXPECT_EQ(held.use_count(), 1);
}

// A condition waits as asked whatever the size of its captures (a small one is kept inside the
// wait, a bigger one on the heap), in both forms.
TEST(SequenceWaits, ConditionsOfAnySizeWaitUntilAndWhile) {
  SceneFixture f;
  auto* p = f.Create("p")->AddComponent<Probe>();
  int flag = 0, stage = 0;
  struct Big {
    double a, b, c;
  };
  auto seq = [&]() -> Sequence {
    const Big big{1, 2, 3};
    co_await WaitUntil{[&flag] { return flag == 1; }};
    stage = 1;
    co_await WaitUntil{[&flag, big] { return flag == 2 && big.c == 3; }};
    stage = 2;
    co_await WaitWhile{[&flag] { return flag == 2; }};
    stage = 3;
    co_await WaitWhile{[&flag, big] { return flag == 3 && big.a == 1; }};
    stage = 4;
  };
  p->StartCoroutine(seq());
  for (int next = 1; next <= 4; ++next) {
    f.Step(2);
    EXPECT_EQ(stage, next - 1) << "before flag " << next;
    flag = next;
    f.Step(2);
    EXPECT_EQ(stage, next) << "after flag " << next;
  }
}

TEST(SequenceOwnership, StopFromInsideItselfIsSafe) {
  SceneFixture f;
  auto* p = f.Create("p")->AddComponent<Probe>();
  int after = 0;
  auto seq = [&]() -> Sequence {
    co_await NextFrame{};
    p->StopAllCoroutines();
    co_await NextFrame{};
    ++after;
  };
  SequenceHandle h = p->StartCoroutine(seq());
  f.Step(3);
  EXPECT_EQ(after, 0);
  EXPECT_TRUE(h.done());
}

// Each component's sequences are its own: stopping one or all of them leaves the others' running
// in the order they were started, and a sequence may destroy its own owner in the middle of a
// frame; a component made afterwards (perhaps where the gone one was) starts from nothing.
TEST(SequenceOwnership, OwnersStopOnlyTheirOwnAndMayGoFromInsideOne) {
  SceneFixture f;
  auto* a = f.Create("a")->AddComponent<Probe>();
  auto* b = f.Create("b")->AddComponent<Probe>();
  std::string ticks;
  auto tick = [&](char name) -> Sequence {
    for (;;) {
      co_await NextFrame{};
      ticks += name;
    }
  };
  SequenceHandle first = a->StartCoroutine(tick('1'));
  b->StartCoroutine(tick('2'));
  a->StartCoroutine(tick('3'));
  b->StartCoroutine(tick('4'));
  f.Step();
  EXPECT_EQ(ticks, "1234");
  a->StopCoroutine(first);
  f.Step();
  EXPECT_EQ(ticks, "1234234");
  b->StopAllCoroutines();
  f.Step();
  EXPECT_EQ(ticks, "12342343");

  int afterGoing = 0;
  auto goes = [&]() -> Sequence {
    co_await NextFrame{};
    f.scene().DestroyImmediate(&b->gameObject());
    co_await NextFrame{};
    ++afterGoing;
  };
  SequenceHandle going = b->StartCoroutine(goes());
  b->StartCoroutine(tick('4'));
  ticks.clear();
  f.Step(3);
  EXPECT_TRUE(going.done());
  EXPECT_EQ(afterGoing, 0);
  EXPECT_EQ(ticks, "333") << "the owner went before its other sequence's turn in that frame";

  auto* c = f.Create("c")->AddComponent<Probe>();
  c->StartCoroutine(tick('5'));
  ticks.clear();
  f.Step(2);
  EXPECT_EQ(ticks, "3535");
  c->StopAllCoroutines();
  a->StopAllCoroutines();
  f.Step();
  EXPECT_EQ(ticks, "3535");
}

// Finished sequences leave their storage to later ones: a handle still held names its own
// sequence, finished, and is never taken over by a new one; frames of the same size are reused.
TEST(SequenceReuse, HeldHandlesStayDoneAndFramesAreReused) {
  SceneFixture f;
  auto* p = f.Create("p")->AddComponent<Probe>();
  int runs = 0;
  auto seq = [&](float seconds) -> Sequence {
    co_await WaitForSeconds{seconds};
    ++runs;
  };
  SequenceHandle first = p->StartCoroutine(seq(0.0f));
  f.Step(2);
  ASSERT_EQ(runs, 1);
  ASSERT_TRUE(first.done());
  SequenceHandle longOne = p->StartCoroutine(seq(10.0f));  // takes the finished one's entry
  for (int i = 0; i < 3; ++i) p->StartCoroutine(seq(0.0f));
  f.Step(2);
  EXPECT_EQ(runs, 4);
  EXPECT_TRUE(first.done());
  EXPECT_FALSE(longOne.done());
  EXPECT_NE(first, longOne);
  p->StopCoroutine(first);  // a finished handle stops nothing else
  f.StepSeconds(11.0f);
  EXPECT_EQ(runs, 5);
  EXPECT_TRUE(longOne.done());

  void* a = SmallBlockPool::Allocate(100);
  SmallBlockPool::Free(a, 100);
  EXPECT_EQ(SmallBlockPool::Allocate(128), a);  // same class of 64-byte steps
  void* big = SmallBlockPool::Allocate(1 << 20);  // past the pooled sizes: the heap's own
  SmallBlockPool::Free(big, 1 << 20);
  SmallBlockPool::Free(a, 128);
}

TEST(SequenceErrors, ExceptionEndsOnlyThatSequence) {
  SceneFixture f;
  test::LogCapture log;
  auto* p = f.Create("p")->AddComponent<Probe>();
  auto bad = []() -> Sequence {
    co_await NextFrame{};
    throw std::runtime_error("boom");
  };
  SequenceHandle h = p->StartCoroutine(bad());
  f.Step(2);
  EXPECT_TRUE(h.done());
  EXPECT_TRUE(log.HasError("boom"));
}

TEST(DelayedCalls, FireOnGameTimeAndCancel) {
  SceneFixture f;
  auto* p = f.Create("p")->AddComponent<Probe>();
  std::vector<std::string> fired;
  p->Invoke("ShowWinScreen", 2.0f, [&] { fired.push_back("win"); });
  p->Invoke("Other", 1.0f, [&] { fired.push_back("other"); });
  p->Invoke("Cancelled", 0.5f, [&] { fired.push_back("cancelled"); });
  EXPECT_TRUE(p->IsInvoking("ShowWinScreen"));
  p->CancelInvoke("Cancelled");
  EXPECT_FALSE(p->IsInvoking("Cancelled"));
  Time::timeScale = 0.5f;
  f.Step(119);
  EXPECT_TRUE(fired.empty());  // 1 s of game time takes 2 s of real time
  f.Step(2);
  EXPECT_EQ(fired, (std::vector<std::string>{"other"}));
  p->CancelInvoke();
  f.Step(300);
  EXPECT_EQ(fired, (std::vector<std::string>{"other"}));
  EXPECT_FALSE(p->IsInvoking("ShowWinScreen"));
}

TEST(Tweens, MoveCompletesWithOutQuadAndKillStopsWithoutCompleting) {
  SceneFixture f;
  GameObject* g = f.Create("mover");
  int completions = 0;
  Tween::Move(g->transform(), {10, 0, 0}, 1.0f).OnComplete([&] { ++completions; });
  f.Step(30);
  // Out-quad at half time has covered three quarters of the way.
  EXPECT_NEAR(g->transform().position().x, 7.5f, 0.05f);
  f.Step(31);
  EXPECT_FLOAT_EQ(g->transform().position().x, 10.0f);
  EXPECT_EQ(completions, 1);

  Tween t = Tween::Scale(g->transform(), {3, 3, 3}, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
  f.Step(30);
  t.Kill();
  float held = g->transform().localScale().x;
  f.Step(60);
  EXPECT_FLOAT_EQ(g->transform().localScale().x, held);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(t.IsActive());

  Tween c = Tween::Value(0, 1, 5, [](float) {}).OnComplete([&] { ++completions; });
  c.Kill(true);
  EXPECT_EQ(completions, 2);
}

TEST(Tweens, SequenceOrderUnscaledAndTargetDestroyed) {
  SceneFixture f;
  GameObject* g = f.Create("seq");
  std::vector<std::string> order;
  Tween s = Tween::NewSequence();
  s.Append(Tween::LocalMove(g->transform(), {1, 0, 0}, 0.5f))
      .AppendCallback([&] { order.push_back("middle"); })
      .Append(Tween::Value(0, 1, 0.5f, [](float) {}))
      .OnComplete([&] { order.push_back("done"); })
      .SetUnscaled();
  Time::timeScale = 0.0f;  // paused game: unscaled tweens still run
  f.Step(31);
  EXPECT_EQ(order, (std::vector<std::string>{"middle"}));
  f.Step(31);
  EXPECT_EQ(order, (std::vector<std::string>{"middle", "done"}));
  Time::timeScale = 1.0f;

  GameObject* doomed = f.Create("doomed");
  bool completed = false;
  Tween::Move(doomed->transform(), {5, 5, 5}, 1.0f).OnComplete([&] { completed = true; });
  f.Step(10);
  Destroy(doomed);
  f.Step(120);
  EXPECT_FALSE(completed);
}

// A shot moves its bullet with a tween, and a pose change fades a dozen weights: once a kind of
// tween has run, starting and running another takes no heap memory.
TEST(Tweens, TransformAndValueTweensTakeNoHeapMemoryOnceWarm) {
  SceneFixture f;
  GameObject* g = f.Create("mover");
  float value = 0.0f;
  auto startAll = [&] {
    Tween::Move(g->transform(), {4, 0, 0}, 0.5f).SetEase(Ease::Linear);
    Tween::LocalRotate(g->transform(), {0, 90, 0}, 0.5f).SetEase(Ease::Linear);
    Tween::Scale(g->transform(), {2, 2, 2}, 0.5f).SetEase(Ease::Linear);
    Tween::Value(0, 1, 0.5f, [&value](float v) { value = v; }).SetEase(Ease::Linear);
  };
  startAll();
  f.Step(40);
  g->transform().SetPositionAndRotation({}, Quaternion::Identity());
  g->transform().SetLocalScale({1, 1, 1});
  test::AllocationCounter::Start();
  startAll();
  f.Step(15);  // half of the way
  EXPECT_EQ(test::AllocationCounter::Stop(), 0);
  EXPECT_NEAR(g->transform().position().x, 2.0f, 1e-3f) << "the start was read when the tween began";
  EXPECT_NEAR(g->transform().localRotation().EulerAngles().y, 45.0f, 0.05f);
  EXPECT_NEAR(g->transform().localScale().x, 1.5f, 1e-3f);
  EXPECT_NEAR(value, 0.5f, 1e-3f);
  f.Step(30);
  EXPECT_FLOAT_EQ(g->transform().position().x, 4.0f);
  EXPECT_NEAR(g->transform().localRotation().EulerAngles().y, 90.0f, 0.05f);
}

TEST(PhysicsStep, FollowsFixedDeltaTime) {
  SceneFixture f;
  int steps = 0;
  float lastStep = 0;
  f.loop.SetPhysicsStep([&](float dt) {
    ++steps;
    lastStep = dt;
  });
  f.Step(60);
  EXPECT_EQ(steps, 50);  // 50 steps per second of game time
  steps = 0;
  Time::timeScale = 0.1f;
  Time::fixedDeltaTime = 0.002f;
  f.Step(60);
  EXPECT_EQ(steps, 50);  // slow motion keeps 50 steps per real second, each ten times shorter
  EXPECT_FLOAT_EQ(lastStep, 0.002f);
  steps = 0;
  Time::timeScale = 0.0f;
  Time::fixedDeltaTime = 0.0f;
  f.Step(60);
  EXPECT_EQ(steps, 0);
}

TEST(RandomSource, BoundsIncludedAndSeedRepeats) {
  Random::InitState(7);
  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < 1000; ++i) {
    int v = Random::Range(0, 1);
    ASSERT_TRUE(v == 0 || v == 1);
    sawLow |= v == 0;
    sawHigh |= v == 1;
    float x = Random::Range(2.0f, 3.0f);
    ASSERT_GE(x, 2.0f);
    ASSERT_LE(x, 3.0f);
  }
  EXPECT_TRUE(sawLow && sawHigh);
  Random::InitState(42);
  int a = Random::Range(0, 1000000);
  Random::InitState(42);
  EXPECT_EQ(Random::Range(0, 1000000), a);
}

}  // namespace
}  // namespace rb

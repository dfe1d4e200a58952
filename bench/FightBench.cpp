// What a real ragdoll fight costs: the game scene exactly as the runtime builds it, played from
// the menu by the app's autoplay bot through the UI and joystick, so both fighters, the arena,
// the guns and the contacts going to the game's components are all there.
//
//   BM_FightPhysicsStep     one fixed step: every physics-step hook plus the world step
//                           (pose sync, drives, Bullet, write-back, contact dispatch)
//   BM_FightBulletStepBare  Bullet's own step inside those same steps: the same world, no
//                           components, no dispatch; the ratio of the two is our overhead
//   BM_HeadlessAutoplayFight whole autoplayed fights, as a multiple of real time
//   BM_NinjaFightPhysicsStep, BM_NinjaFightBulletStepBare
//                           the same two for ninja fights in the arena of three opponents
//
// The step figures cover the fights only (menus and win screens are left out), from one game
// second into each fight, so building the freshly placed fighters does not count as a step.
// Heap allocations are counted by a replaced global operator new and, for Bullet, by the blocks
// its allocator (the engine's block pool) takes from the heap; both are reported per step.
//
// Two aids for finding where a step's time and allocations go (see README.md):
//   RAGBRAWL_BENCH_ALLOC_TRACES=N     prints the call stacks of the first N allocations made
//                                     inside measured steps (and the desktop benchmarks'
//                                     counted simulation frames) to stderr when the program ends
//   RAGBRAWL_BENCH_PERF_CTL=CTL,ACK   perf's control and acknowledgement fifos: profiling is
//                                     switched on for the measured steps only
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include "HeapCount.h"
#include "app/AutoplayBot.h"
#include "content/AssetPaths.h"
#include "content/StartScene.h"
#include "engine/physics/BulletBlockPool.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/FrameLoop.h"
#include "engine/runtime/Runtime.h"
#include "game/core/GameManager.h"
#include "game/core/SharedPref.h"
#include "platform/Store.h"
#include "support/SceneFixture.h"

namespace {

// Main-thread counts: the frame loop, the game and Bullet all run there.
thread_local std::uint64_t tNews = 0;

// Call stacks of allocations inside measured steps, kept in static storage so recording one
// allocates nothing itself.
class AllocationTraces {
 public:
  static constexpr int kMaxTraces = 1000, kMaxDepth = 24;
  void Arm(bool on) { armed_ = on && count_ < limit_; }
  void Record() {
    if (!armed_) return;
    armed_ = false;  // backtrace() may allocate on its first call
    Trace& t = traces_[count_++];
    t.depth = backtrace(t.pc, kMaxDepth);
    armed_ = count_ < limit_;
  }
  ~AllocationTraces() {
    for (int i = 0; i < count_; ++i) {
      dprintf(2, "=== allocation %d\n", i);
      backtrace_symbols_fd(traces_[i].pc, traces_[i].depth, 2);
    }
  }

 private:
  struct Trace {
    int depth = 0;
    void* pc[kMaxDepth];
  };
  const int limit_ = [] {
    const char* v = std::getenv("RAGBRAWL_BENCH_ALLOC_TRACES");
    return v ? std::clamp(std::atoi(v), 0, kMaxTraces) : 0;
  }();
  bool armed_ = false;
  int count_ = 0;
  Trace traces_[kMaxTraces];
};
AllocationTraces gTraces;

// perf's --control fifos: each measured step switches sampling on and off, waiting for perf's
// acknowledgement so no sample of the step is lost or taken outside it.
class PerfControl {
 public:
  PerfControl() {
    const char* v = std::getenv("RAGBRAWL_BENCH_PERF_CTL");
    const char* comma = v ? std::strchr(v, ',') : nullptr;
    if (!comma) return;
    const std::string ctl(v, comma), ack(comma + 1);
    ctl_ = open(ctl.c_str(), O_WRONLY | O_CLOEXEC);
    ack_ = open(ack.c_str(), O_RDONLY | O_CLOEXEC);
  }
  ~PerfControl() {
    if (ctl_ >= 0) close(ctl_);
    if (ack_ >= 0) close(ack_);
  }
  void Send(bool enable) {
    if (ctl_ < 0) return;
    const char* cmd = enable ? "enable\n" : "disable\n";
    if (write(ctl_, cmd, std::strlen(cmd)) < 0 || ack_ < 0) return;
    char reply[8];
    if (read(ack_, reply, sizeof reply) < 0) return;
  }

 private:
  int ctl_ = -1, ack_ = -1;
};

void* CountedMalloc(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

void* CountedAligned(std::size_t n, std::align_val_t a) {
  void* p = nullptr;
  const std::size_t align = std::max(sizeof(void*), static_cast<std::size_t>(a));
  if (posix_memalign(&p, align, n ? n : 1) != 0) throw std::bad_alloc();
  return p;
}

}  // namespace

// The array and no-throw forms of the library forward to these.
void* operator new(std::size_t n) {
  ++tNews;
  gTraces.Record();
  return CountedMalloc(n);
}
void* operator new(std::size_t n, std::align_val_t a) {
  ++tNews;
  gTraces.Record();
  return CountedAligned(n, a);
}
// These replace the library's pair, so freeing what the replaced new took from malloc is right;
// GCC cannot tell a replacement from a mismatch once it inlines one into the other.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

std::uint64_t BenchHeapAllocations() { return tNews; }
void BenchTraceAllocations(bool on) { gTraces.Arm(on); }

namespace rb {
namespace {

constexpr std::uint64_t kSeed = 7;
// Game seconds into a fight before its steps are measured.
constexpr double kFightWarmUpSeconds = 1.0;

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// One headless run of the game with the bot playing; optionally times its fixed steps.
class FightSession {
 public:
  // `arena`: the stored arena index to start from (the ninja fight's third arena holds three
  // opponents); below 0 leaves the fresh store's.
  explicit FightSession(int fights, GameType mode = GameType::ragdoll, int arena = -1) {
    GameManager::startGame = false;  // a class-wide flag: the previous session may have left it set
    RuntimeOptions options;
    options.dataDir = dir_.path();
    options.assetsDir = AssetPaths::Find();
    options.seed = kSeed;
    options.echoLog = false;
    runtime_ = std::make_unique<Runtime>(options);
    if (arena >= 0) Store::Get().SetInt(SharedPref::ENVLevel, arena);
    StartOptions start;
    start.mode = mode;
    start.autoplay = true;
    start.fights = fights;
    StartScene::Build(runtime_->scene(), start);
    GameObject* holder = runtime_->scene().CreateObject("AutoplayBot");
    holder->dontDestroyOnLoad = true;
    auto* bot = holder->AddComponent<AutoplayBot>(runtime_->input(), fights, kSeed);
    bot->report = [](const std::string&) {};
    bot->finished = [this](int code) { runtime_->RequestQuit(code); };

    physics_ = PhysicsWorld::Find(runtime_->scene());
    runtime_->loop().fixedStepProbe = [this](bool begin) { OnFixedStep(begin); };
    physics_->bulletStepProbe = [this](bool begin) { OnBulletStep(begin); };
  }

  ~FightSession() {
    runtime_->loop().fixedStepProbe = {};
    physics_->bulletStepProbe = {};
  }

  Runtime& runtime() { return *runtime_; }
  PhysicsWorld& physics() { return *physics_; }

  // Runs frames until `n` more fight steps were measured; false if the run ended first.
  bool RunMeasuredSteps(std::uint64_t n) {
    const std::uint64_t target = measured.steps + n;
    while (measured.steps < target) {
      if (runtime_->quitRequested()) return false;
      Frame();
    }
    return true;
  }

  void Frame() {
    if (GameManager::startGame && !fightStart_) fightStart_ = Time::time;
    if (!GameManager::startGame) fightStart_.reset();
    runtime_->Frame();
  }

  struct Totals {
    std::uint64_t steps = 0;
    double stepSeconds = 0, bulletSeconds = 0;
    std::uint64_t news = 0, bulletAllocs = 0, stepsAllocating = 0;
  };
  Totals measured;

 private:
  bool Measuring() const {
    return fightStart_ && GameManager::startGame && Time::time - *fightStart_ >= kFightWarmUpSeconds;
  }

  void OnFixedStep(bool begin) {
    if (begin) {
      inStep_ = Measuring();
      if (!inStep_) return;
      perf_.Send(true);
      gTraces.Arm(true);
      news0_ = tNews;
      bullet0_ = BulletBlockPool::heapBlocks();
      stepStart_ = Clock::now();
      return;
    }
    if (!inStep_) return;
    const Clock::time_point end = Clock::now();
    gTraces.Arm(false);
    perf_.Send(false);
    inStep_ = false;
    measured.stepSeconds += Seconds(end - stepStart_);
    const std::uint64_t news = tNews - news0_, bullet = BulletBlockPool::heapBlocks() - bullet0_;
    measured.news += news;
    measured.bulletAllocs += bullet;
    measured.stepsAllocating += (news + bullet) > 0;
    ++measured.steps;
  }

  void OnBulletStep(bool begin) {
    if (!inStep_) return;
    if (begin)
      bulletStart_ = Clock::now();
    else
      measured.bulletSeconds += Seconds(Clock::now() - bulletStart_);
  }

  test::TempDir dir_;
  PerfControl perf_;
  std::unique_ptr<Runtime> runtime_;
  PhysicsWorld* physics_ = nullptr;
  std::optional<double> fightStart_;
  bool inStep_ = false;
  std::uint64_t news0_ = 0, bullet0_ = 0;
  Clock::time_point stepStart_, bulletStart_;
};

enum class StepPart { Whole = 0, BulletOnly = 1 };

// Each iteration is one measured fight step; the reported time is that step's, or Bullet's part
// of it. The same seed plays the same fight for both, so the two see the same steps.
void FightStep(benchmark::State& state, StepPart part, GameType mode = GameType::ragdoll, int arena = -1) {
  FightSession session(1000, mode, arena);
  if (!session.RunMeasuredSteps(1)) {
    state.SkipWithError("no fight started");
    return;
  }
  session.measured = {};
  for (auto _ : state) {
    const FightSession::Totals before = session.measured;
    if (!session.RunMeasuredSteps(1)) {
      state.SkipWithError("the run ended");
      return;
    }
    const FightSession::Totals& now = session.measured;
    state.SetIterationTime(part == StepPart::Whole ? now.stepSeconds - before.stepSeconds
                                                   : now.bulletSeconds - before.bulletSeconds);
  }
  const FightSession::Totals& t = session.measured;
  const double steps = static_cast<double>(t.steps);
  state.counters["steps"] = steps;
  state.counters["step_us"] = 1e6 * t.stepSeconds / steps;
  state.counters["bullet_us"] = 1e6 * t.bulletSeconds / steps;
  state.counters["overhead_x"] = t.stepSeconds / t.bulletSeconds;
  state.counters["allocs_per_step"] = static_cast<double>(t.news) / steps;
  state.counters["bullet_allocs_per_step"] = static_cast<double>(t.bulletAllocs) / steps;
  state.counters["steps_allocating"] = static_cast<double>(t.stepsAllocating);
  state.counters["bodies"] = static_cast<double>(session.physics().bodyCount());
  state.counters["joints"] = static_cast<double>(session.physics().jointCount());
}

void BM_FightPhysicsStep(benchmark::State& state) { FightStep(state, StepPart::Whole); }
BENCHMARK(BM_FightPhysicsStep)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(6000);

void BM_FightBulletStepBare(benchmark::State& state) { FightStep(state, StepPart::BulletOnly); }
BENCHMARK(BM_FightBulletStepBare)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(6000);

// Three ninja opponents and the puppet, fought from the menu by the bot's sword hand.
constexpr int kThreeOpponentArena = 2;
void BM_NinjaFightPhysicsStep(benchmark::State& state) {
  FightStep(state, StepPart::Whole, GameType::ninja, kThreeOpponentArena);
}
BENCHMARK(BM_NinjaFightPhysicsStep)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3000);

void BM_NinjaFightBulletStepBare(benchmark::State& state) {
  FightStep(state, StepPart::BulletOnly, GameType::ninja, kThreeOpponentArena);
}
BENCHMARK(BM_NinjaFightBulletStepBare)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3000);

// Whole autoplayed fights from the menu (menus, win screens and level changes included), game
// seconds per wall second; `fight_x_realtime` counts only the frames of the fights themselves.
void BM_HeadlessAutoplayFight(benchmark::State& state) {
  const int fights = static_cast<int>(state.range(0));
  double gameSeconds = 0, wallSeconds = 0, fightGame = 0, fightWall = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto session = std::make_unique<FightSession>(fights);
    state.ResumeTiming();
    const double gameStart = Time::time;
    const Clock::time_point wallStart = Clock::now();
    while (!session->runtime().quitRequested()) {
      const bool inFight = GameManager::startGame;
      const double before = Time::time;
      const Clock::time_point frameStart = Clock::now();
      session->runtime().Frame();
      if (inFight) {
        fightWall += Seconds(Clock::now() - frameStart);
        fightGame += Time::time - before;
      }
    }
    wallSeconds += Seconds(Clock::now() - wallStart);
    gameSeconds += Time::time - gameStart;
    state.PauseTiming();
    session.reset();
    state.ResumeTiming();
  }
  state.counters["game_s"] = gameSeconds / static_cast<double>(state.iterations());
  state.counters["x_realtime"] = gameSeconds / wallSeconds;
  state.counters["fight_x_realtime"] = fightGame / fightWall;
}
BENCHMARK(BM_HeadlessAutoplayFight)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rb

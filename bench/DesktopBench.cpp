// What the window costs, on whatever OpenGL this machine has (here: Mesa's llvmpipe software
// rasterizer under Xvfb):
//
//   BM_DesktopEmptyFrame      a 1280x720 frame that only clears and presents: the floor the
//                             rasterizer and the swap set
//   BM_DesktopFightFrame      frames of an autoplayed ragdoll fight at 1280x720, the game's own
//                             renderer and front end at the quality it chose: median and 99th
//                             percentile of the whole frame, of its simulation (events and the
//                             runtime's frame) and of its rendering (draw list, GL, present), the
//                             process's CPU time per rendering, and the heap allocations per
//                             frame of each after warm-up
//   BM_DesktopFightFrameFine  the same at the fine quality (multisampled, soft shadows)
//   BM_BareWindowFirstFrame   SDL2 + an OpenGL 3.3 context: from nothing to the first presented
//                             frame of an empty window
//   BM_StartToFirstMenu       the game from nothing (runtime, scene, window, renderer) to the
//                             first presented frame that holds the main menu's play button
//
// Without a display every one of them is skipped with a message. Frames run unpaced (no vsync,
// no frame cap) so that the time measured is the work.
//
// Heap allocations are counted by replacing malloc, calloc and realloc for the whole program
// with counting forwarders to glibc's own (so operator new, the C++ library, SDL and Mesa all
// pass through them); only the calling thread's count during a measured part is kept, which
// leaves out the rasterizer's worker threads.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include "HeapCount.h"
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/AutoplayBot.h"
#include "content/AssetPaths.h"
#include "content/StartScene.h"
#include "engine/runtime/Runtime.h"
#include "engine/desktop/DesktopFrontEnd.h"
#include "engine/desktop/DesktopWindow.h"
#include "engine/desktop/GlApi.h"
#include "engine/desktop/GlRenderer.h"
#include "game/core/GameManager.h"
#include "game/core/SharedPref.h"
#include "game/ui/UiHandler.h"
#include "platform/Store.h"
#include "support/SceneFixture.h"

// ---------------------------------------------------------------------------------------------
// Counting malloc

namespace {
std::atomic<bool> gCounting{false};
pthread_t gCountedThread;
std::atomic<std::uint64_t> gMallocs{0};

inline void Count() {
  if (gCounting.load(std::memory_order_relaxed) && pthread_equal(pthread_self(), gCountedThread))
    gMallocs.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void __libc_free(void* p);

void* malloc(std::size_t size) {
  Count();
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  Count();
  return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
  Count();
  return __libc_realloc(p, size);
}
void free(void* p) { __libc_free(p); }
}

namespace rb {
namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// CPU seconds of every thread of the process (the rasterizer's workers included): unlike the
// wall clock it barely moves with what else the machine runs, so it compares two ways of
// drawing on a busy machine.
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Allocations made on this thread between Start and Stop.
struct MallocCount {
  void Start() {
    gCountedThread = pthread_self();
    before_ = gMallocs.load();
    gCounting = true;
  }
  std::uint64_t Stop() {
    gCounting = false;
    return gMallocs.load() - before_;
  }

 private:
  std::uint64_t before_ = 0;
};

constexpr int kWidth = 1280, kHeight = 720;
constexpr std::uint64_t kSeed = 7;

WindowOptions BenchWindow() {
  WindowOptions o;
  o.width = kWidth, o.height = kHeight;
  o.vsync = false;
  o.frameCap = 0;
  return o;
}

bool SkipWithoutDisplay(benchmark::State& state) {
  static const bool available = DesktopWindow::DisplayAvailable();
  if (!available) state.SkipWithError("no display with OpenGL 3.3 here: skipped");
  return !available;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

// The game as the app starts it, in a window; with the bot when it should play.
class WindowedGame {
 public:
  // `arena`: the stored arena index to start from; below 0 leaves the fresh store's.
  explicit WindowedGame(int fights, GameType mode = GameType::ragdoll, int arena = -1) {
    GameManager::startGame = false;  // a class-wide flag: a previous session may have left it set
    RuntimeOptions options;
    options.dataDir = dir_.path();
    options.assetsDir = AssetPaths::Find();
    options.seed = kSeed;
    options.echoLog = false;
    options.headless = false;
    runtime_ = std::make_unique<Runtime>(options);
    if (arena >= 0) Store::Get().SetInt(SharedPref::ENVLevel, arena);
    StartOptions start;
    start.mode = mode;
    start.autoplay = fights > 0;
    start.fights = fights;
    StartScene::Build(runtime_->scene(), start);
    if (fights > 0) {
      GameObject* holder = runtime_->scene().CreateObject("AutoplayBot");
      holder->dontDestroyOnLoad = true;
      auto* bot = holder->AddComponent<AutoplayBot>(runtime_->input(), fights, kSeed);
      bot->report = [](const std::string&) {};
      bot->finished = [this](int code) { runtime_->RequestQuit(code); };
    }
    DesktopOptions desktop;
    desktop.window = BenchWindow();
    desktop.sound = false;  // the sound device's thread is not the frame's cost
    front_ = std::make_unique<DesktopFrontEnd>(*runtime_, desktop);
  }

  bool ok() const { return front_->ok(); }
  Runtime& runtime() { return *runtime_; }
  DesktopFrontEnd& front() { return *front_; }

  // Whether the main menu's play button is up and can be pressed.
  bool MenuShown() {
    UiHandler* ui = runtime_->scene().FindObjectOfType<UiHandler>();
    Button* play = ui ? ui->mainUiPanel.playBtn.get() : nullptr;
    return play && play->gameObject().activeInHierarchy() && play->IsInteractable();
  }

 private:
  test::TempDir dir_;
  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<DesktopFrontEnd> front_;
};

void BM_DesktopEmptyFrame(benchmark::State& state) {
  if (SkipWithoutDisplay(state)) return;
  auto window = DesktopWindow::Open(BenchWindow());
  GlApi gl;
  if (!window || !gl.Load()) {
    state.SkipWithError("the window or its GL functions did not open");
    return;
  }
  for (int i = 0; i < 10; ++i) window->Present();
  for (auto _ : state) {
    gl.ClearColor(0.2f, 0.3f, 0.4f, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    window->Present();
  }
  state.counters["width"] = window->drawableWidth();
  state.counters["height"] = window->drawableHeight();
}
BENCHMARK(BM_DesktopEmptyFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One iteration is the whole measured run: per-frame figures come as counters. The pose fight's
// frames run from the play press to the result: the posing (solver, circles, the pose-render
// view) and the charge. The quality is the one the renderer chose for itself (fast on a
// software rasterizer), or the one asked for. `arena`: the stored arena index to start from
// (below 0: the fresh one). `warmFights`: fights whose frames are timed but whose allocations do
// not count, for a mode that first makes some of its pieces in the middle of its first fight
// (a pose level copies its control circles when the posing starts).
void FightFrames(benchmark::State& state, GameType mode, std::optional<RenderQuality> quality = std::nullopt,
                 int arena = -1, int warmFights = 0) {
  if (SkipWithoutDisplay(state)) return;
  constexpr int kFrames = 1200;           // 20 game seconds of fighting
  constexpr double kWarmUpSeconds = 1.0;  // into each fight: the freshly built level settles
  constexpr int kUncountedFrames = 120;   // fight frames before allocations count
  constexpr std::uint64_t kCountedFrames = kFrames - kUncountedFrames;
  for (auto _ : state) {
    state.PauseTiming();
    WindowedGame game(1000, mode, arena);
    if (!game.ok()) {
      state.SkipWithError("the window did not open");
      return;
    }
    if (quality) RenderSettings::quality = *quality;
    std::vector<double> sim, render, whole, renderCpu, shadowShare;
    sim.reserve(kFrames), render.reserve(kFrames), whole.reserve(kFrames);
    std::uint64_t simAllocs = 0, renderAllocs = 0, counted = 0, renderFramesAllocating = 0;
    double fightStart = -1.0;
    int fightsStarted = 0;
    MallocCount count;
    state.ResumeTiming();
    while ((static_cast<int>(whole.size()) < kFrames || counted < kCountedFrames) &&
           !game.runtime().quitRequested()) {
      if (GameManager::startGame && fightStart < 0.0) {
        fightStart = Time::time;
        ++fightsStarted;
      }
      if (!GameManager::startGame) fightStart = -1.0;
      const bool timed = fightStart >= 0.0 && Time::time - fightStart >= kWarmUpSeconds;
      const bool measured = timed && static_cast<int>(whole.size()) < kFrames;
      const bool counting = timed && fightsStarted > warmFights && counted < kCountedFrames &&
                            static_cast<int>(whole.size()) >= kUncountedFrames;

      const Clock::time_point t0 = Clock::now();
      if (counting) count.Start();
      BenchTraceAllocations(counting);
      if (!game.front().PumpEvents()) break;
      game.runtime().Frame();
      BenchTraceAllocations(false);
      const std::uint64_t a = counting ? count.Stop() : 0;
      const Clock::time_point t1 = Clock::now();
      if (counting) count.Start();
      const double cpu0 = ProcessCpuSeconds();
      game.front().Render();
      const double cpu1 = ProcessCpuSeconds();
      const std::uint64_t b = counting ? count.Stop() : 0;
      const Clock::time_point t2 = Clock::now();
      if (counting) {
        simAllocs += a;
        renderAllocs += b;
        renderFramesAllocating += b > 0;
        ++counted;
      }
      if (!measured) continue;
      sim.push_back(1e3 * Seconds(t1 - t0));
      render.push_back(1e3 * Seconds(t2 - t1));
      renderCpu.push_back(1e3 * (cpu1 - cpu0));
      const GlRenderer& renderer = game.front().renderer();
      shadowShare.push_back(static_cast<double>(renderer.stats().shadowTexels) /
                            (static_cast<double>(renderer.shadowMapSize()) * renderer.shadowMapSize()));
      whole.push_back(1e3 * Seconds(t2 - t0));
    }
    state.PauseTiming();
    const double n = static_cast<double>(std::max<std::uint64_t>(counted, 1));
    state.counters["frames"] = static_cast<double>(whole.size());
    state.counters["frame_median_ms"] = Percentile(whole, 0.5);
    state.counters["frame_p99_ms"] = Percentile(whole, 0.99);
    state.counters["sim_median_ms"] = Percentile(sim, 0.5);
    state.counters["sim_p99_ms"] = Percentile(sim, 0.99);
    state.counters["render_median_ms"] = Percentile(render, 0.5);
    state.counters["render_p99_ms"] = Percentile(render, 0.99);
    state.counters["render_cpu_median_ms"] = Percentile(renderCpu, 0.5);
    // The share of the shadow map's texels drawn: what the views can show of the light's square.
    state.counters["shadow_window_median"] = Percentile(shadowShare, 0.5);
    state.counters["fine"] = game.front().renderer().quality() == RenderQuality::Fine ? 1 : 0;
    state.counters["samples"] = game.front().renderer().samples();
    state.counters["sim_allocs_per_frame"] = static_cast<double>(simAllocs) / n;
    state.counters["render_allocs_per_frame"] = static_cast<double>(renderAllocs) / n;
    state.counters["render_frames_allocating"] = static_cast<double>(renderFramesAllocating);
    state.counters["counted_frames"] = static_cast<double>(counted);
    state.ResumeTiming();
  }
}
void BM_DesktopFightFrame(benchmark::State& state) { FightFrames(state, GameType::ragdoll); }
BENCHMARK(BM_DesktopFightFrame)->Iterations(1)->Unit(benchmark::kSecond);
void BM_DesktopFightFrameFine(benchmark::State& state) { FightFrames(state, GameType::ragdoll, RenderQuality::Fine); }
BENCHMARK(BM_DesktopFightFrameFine)->Iterations(1)->Unit(benchmark::kSecond);
// Allocations count from the second level on: the first copies the circles for the first time.
void BM_DesktopPoseFightFrame(benchmark::State& state) { FightFrames(state, GameType::angle, std::nullopt, -1, 1); }
BENCHMARK(BM_DesktopPoseFightFrame)->Iterations(1)->Unit(benchmark::kSecond);

// The ninja fight in its arena of three opponents (snow, fog, crates), the puppet on the stick.
void BM_DesktopNinjaFightFrame(benchmark::State& state) { FightFrames(state, GameType::ninja, std::nullopt, 2); }
BENCHMARK(BM_DesktopNinjaFightFrame)->Iterations(1)->Unit(benchmark::kSecond);

void BM_BareWindowFirstFrame(benchmark::State& state) {
  if (SkipWithoutDisplay(state)) return;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      state.SkipWithError(SDL_GetError());
      return;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
      state.SkipWithError(SDL_GetError());
      if (window) SDL_DestroyWindow(window);
      SDL_Quit();
      return;
    }
    auto clearColor = reinterpret_cast<PFNGLCLEARCOLORPROC>(SDL_GL_GetProcAddress("glClearColor"));
    auto clear = reinterpret_cast<PFNGLCLEARPROC>(SDL_GL_GetProcAddress("glClear"));
    auto finish = reinterpret_cast<PFNGLFINISHPROC>(SDL_GL_GetProcAddress("glFinish"));
    clearColor(0.2f, 0.3f, 0.4f, 1.0f);
    clear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    finish();
    state.SetIterationTime(Seconds(Clock::now() - start));
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
  }
}
BENCHMARK(BM_BareWindowFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StartToFirstMenu(benchmark::State& state) {
  if (SkipWithoutDisplay(state)) return;
  double firstFrame = 0.0, frames = 0.0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    auto game = std::make_unique<WindowedGame>(0);
    if (!game->ok()) {
      state.SkipWithError("the window did not open");
      return;
    }
    double first = -1.0;
    int n = 0;
    for (bool shown = false; !shown && n < 6000; ++n) {
      game->front().PumpEvents();
      game->runtime().Frame();
      shown = game->MenuShown();  // this frame's picture is the first with the menu in it
      game->front().Render();
      if (first < 0.0) first = Seconds(Clock::now() - start);
    }
    state.SetIterationTime(Seconds(Clock::now() - start));
    firstFrame += first;
    frames += n;
    state.PauseTiming();
    game.reset();
    state.ResumeTiming();
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["first_frame_ms"] = 1e3 * firstFrame / runs;
  state.counters["frames_to_menu"] = frames / runs;
}
BENCHMARK(BM_StartToFirstMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace rb

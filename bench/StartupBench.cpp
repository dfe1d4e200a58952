// How long the game takes to start and stop, as a script or a test runs it: the executable from
// spawn to exit with `--headless --frames 1`, beside the same executable printing `--version`
// (what loading the program and its libraries costs) in the same run, alternating so both see
// the same machine.
//
//   BM_HeadlessStartUp       a data folder from an earlier run (the synthesized sounds kept)
//   BM_HeadlessFirstStartUp  a new data folder each time: the sounds are made and written
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/RagbrawlProcess.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

using Clock = std::chrono::steady_clock;

double RunMs(const std::vector<std::string>& args, const test::TempDir& out) {
  const Clock::time_point start = Clock::now();
  const test::ProcessResult r = test::RunRagbrawl(args, out.path());
  const double ms = 1e3 * std::chrono::duration<double>(Clock::now() - start).count();
  return r.exitCode == 0 ? ms : -1.0;
}

void StartUp(benchmark::State& state, bool freshData) {
  test::TempDir out, data;
  const std::vector<std::string> version = {"--version"};
  auto start = [&](const std::filesystem::path& dir) {
    return std::vector<std::string>{"--headless", "--frames", "1", "--data-dir", dir.string()};
  };
  if (!freshData) RunMs(start(data.path()), out);  // the earlier run that kept the sounds
  double versionMs = 0, startMs = 0;
  for (auto _ : state) {
    const double v = RunMs(version, out);
    test::TempDir fresh;
    const double s = RunMs(start(freshData ? fresh.path() : data.path()), out);
    if (v < 0 || s < 0) {
      state.SkipWithError("ragbrawl did not exit with 0");
      return;
    }
    versionMs += v, startMs += s;
    state.SetIterationTime(s / 1e3);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["version_ms"] = versionMs / n;
  state.counters["start_ms"] = startMs / n;
  state.counters["x_version"] = startMs / versionMs;
}

void BM_HeadlessStartUp(benchmark::State& state) { StartUp(state, false); }
BENCHMARK(BM_HeadlessStartUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_HeadlessFirstStartUp(benchmark::State& state) { StartUp(state, true); }
BENCHMARK(BM_HeadlessFirstStartUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace rb

// What a store write costs (one committed, synced transaction each) and what a read costs
// (answered from the cache). The save file lives in the temporary folder ($TMPDIR), so the
// write figure is that disk's sync time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/services/Database.h"
#include "engine/services/SqliteStore.h"

namespace rb {
namespace {

// A store on a fresh file, removed with its folder at the end.
class BenchStore {
 public:
  BenchStore() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ragbrawl-bench-XXXXXX").string();
    folder_ =
        mkdtemp(tmpl.data()) ? std::filesystem::path(tmpl) : std::filesystem::temp_directory_path() / "ragbrawl-bench";
    db_ = std::make_unique<Database>(folder_ / "store.db");
    store_ = std::make_unique<SqliteStore>(*db_);
  }
  ~BenchStore() {
    store_.reset();
    db_.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  SqliteStore& store() { return *store_; }
  bool onDisk() const { return db_->onDisk(); }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<Database> db_;
  std::unique_ptr<SqliteStore> store_;
};

// Keys as the game names them: fighter families beside the plain keys.
std::vector<std::string> GameKeys(int count) {
  std::vector<std::string> keys;
  for (int i = 0; i < count; ++i)
    keys.push_back((i % 2 ? "CharacterUnlockAdCount" : "CharacterUnlock") + std::to_string(i));
  return keys;
}

void BM_StoreSetIntDurable(benchmark::State& state) {
  BenchStore bench;
  if (!bench.onDisk()) {
    state.SkipWithError("the save file could not be made on disk");
    return;
  }
  auto keys = GameKeys(static_cast<int>(state.range(0)));
  int value = 0;
  // Each set waits until it is on the disk: the writer's cost for one change.
  for (auto _ : state) {
    bench.store().SetInt(keys[static_cast<std::size_t>(value) % keys.size()], value);
    bench.store().Settle();
    ++value;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreSetIntDurable)->Arg(1)->Arg(64)->Unit(benchmark::kMicrosecond);

// What a set costs the frame that makes it: the writer takes it from there.
void BM_StoreSetIntInFrame(benchmark::State& state) {
  BenchStore bench;
  if (!bench.onDisk()) {
    state.SkipWithError("the save file could not be made on disk");
    return;
  }
  auto keys = GameKeys(static_cast<int>(state.range(0)));
  int value = 0;
  for (auto _ : state) {
    bench.store().SetInt(keys[static_cast<std::size_t>(value) % keys.size()], value);
    ++value;
  }
  bench.store().Settle();  // after the timed loop
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreSetIntInFrame)->Arg(1)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_StoreGetIntCached(benchmark::State& state) {
  BenchStore bench;
  auto keys = GameKeys(static_cast<int>(state.range(0)));
  for (std::size_t i = 0; i < keys.size(); ++i) bench.store().SetInt(keys[i], static_cast<int>(i));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bench.store().GetInt(keys[i], -1));
    if (++i == keys.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreGetIntCached)->Arg(64)->Arg(1024);

}  // namespace
}  // namespace rb

// What the remote configuration's property-list reader costs as a document grows: a settings
// document of N keys with string values and not one <integer> (the case that made every piece
// search to the document's end again). The aim is linear growth: time per byte flat across the
// sizes, which the complexity fit at the end reports as O(N).
#include <benchmark/benchmark.h>

#include <string>

#include "game/services/PlistDataBinary.h"

namespace rb {
namespace {

std::string SettingsDocument(int keys) {
  std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
  for (int i = 0; i < keys; ++i)
    doc += "\t<key>Setting_" + std::to_string(i) + "</key>\n\t<string>value " + std::to_string(i) + "</string>\n";
  return doc + "</dict>\n</plist>\n";
}

void BM_PlistReader(benchmark::State& state) {
  const std::string doc = SettingsDocument(static_cast<int>(state.range(0)));
  std::size_t keys = 0;
  for (auto _ : state) {
    auto parsed = PlistDataBinary::ManipulateXMLString(doc);
    keys = parsed ? parsed->size() : 0;
    benchmark::DoNotOptimize(keys);
  }
  if (keys != static_cast<std::size_t>(state.range(0))) state.SkipWithError("the document did not parse");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
  state.counters["doc_kb"] = static_cast<double>(doc.size()) / 1024.0;
  state.SetComplexityN(static_cast<int64_t>(doc.size()));
}
// 10 keys is a real settings document; 32,000 keys (about 1.1 MB) took 24 s before.
BENCHMARK(BM_PlistReader)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(8000)
    ->Arg(32000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();

}  // namespace
}  // namespace rb

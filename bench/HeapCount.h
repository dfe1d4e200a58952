// Heap allocations (operator new) made so far on the calling thread, counted by the replaced
// global operator new in FightBench.cpp; a benchmark reads it before and after what it times.
#pragma once

#include <cstdint>

std::uint64_t BenchHeapAllocations();
// With RAGBRAWL_BENCH_ALLOC_TRACES set, records the call stacks of this thread's allocations
// while switched on (the fight steps switch it themselves).
void BenchTraceAllocations(bool on);

// Counts the C++ heap allocations (operator new) made on any thread while counting is on. The
// test program that links AllocationCounter.cpp replaces the global operator new with a
// counting one.
#pragma once

namespace rb::test {

struct AllocationCounter {
  static void Start();
  // Stops counting; returns the allocations since Start.
  static long Stop();
};

}  // namespace rb::test

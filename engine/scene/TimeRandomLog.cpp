// Time reset, the game's single random source and the two-level log.
#include <cstdio>
#include <mutex>

#include "platform/Engine.h"
#include "platform/LogText.h"

namespace rb {

void Time::Reset() {
  timeScale = 1.0f;
  fixedDeltaTime = 0.02f;
  deltaTime = 0.0f;
  unscaledDeltaTime = 0.0f;
  time = 0.0;
  unscaledTime = 0.0;
  frameCount = 0;
  inFixedTimeStep = false;
}

namespace {
// xoshiro256** seeded through splitmix64: fast, and the same numbers on every platform.
struct Xoshiro {
  std::uint64_t s[4];
  void Seed(std::uint64_t seed) {
    for (auto& v : s) {
      seed += 0x9e3779b97f4a7c15ULL;
      std::uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
      v = z ^ (z >> 31);
    }
  }
  static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::uint64_t Next() {
    std::uint64_t result = Rotl(s[1] * 5, 7) * 9;
    std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 45);
    return result;
  }
};
Xoshiro& Rng() {
  static Xoshiro rng = [] {
    Xoshiro r{};
    r.Seed(0x5eed);
    return r;
  }();
  return rng;
}
}  // namespace

void Random::InitState(std::uint64_t seed) { Rng().Seed(seed); }

std::uint64_t Random::Next() { return Rng().Next(); }

int Random::Range(int lo, int hi) {
  if (hi < lo) std::swap(lo, hi);
  std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1;
  // Rejection keeps every value equally likely.
  std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  std::uint64_t v;
  do v = Rng().Next();
  while (v >= limit);
  return static_cast<int>(lo + static_cast<std::int64_t>(v % span));
}

float Random::Value() {
  // 24 bits over [0, 2^24] inclusive, so both 0 and 1 can come out.
  std::uint64_t v = Rng().Next() % ((1ULL << 24) + 1);
  return static_cast<float>(v) / static_cast<float>(1 << 24);
}

float Random::Range(float lo, float hi) { return lo + (hi - lo) * Value(); }

namespace {
std::mutex logMutex;
Log::Sink& CurrentSink() {
  static Log::Sink sink;
  return sink;
}
void Emit(bool isError, bool shown, std::string_view raw) {
  // Messages quote files, replies and remote documents: every line that leaves here is one
  // bounded line with its control characters escaped, whoever wrote the message.
  thread_local std::string message;
  LogText::LineInto(message, raw);
  std::lock_guard<std::mutex> lock(logMutex);
  if (auto& sink = CurrentSink()) {
    sink(isError, shown, message);
    return;
  }
  std::fprintf(stderr, "%s: %.*s\n", isError ? "error" : "info", static_cast<int>(message.size()), message.data());
}
}  // namespace

void Log::Info(std::string_view message) { Emit(false, false, message); }
void Log::Error(std::string_view message) { Emit(true, false, message); }
void Log::ShownInfo(std::string_view message) { Emit(false, true, message); }
void Log::Problem(std::string_view message) { Emit(true, true, message); }
void Log::SetSink(Sink sink) {
  std::lock_guard<std::mutex> lock(logMutex);
  CurrentSink() = std::move(sink);
}

}  // namespace rb

// Timed sequences: C++20 coroutines owned by the component that starts them.
//
//   Sequence Blink(Ref<GameObject> lamp) {
//     co_await WaitForSeconds{1.0f};          // game time, follows the time scale
//     if (!lamp) co_return;                  // re-read every Ref after a wait
//     lamp->SetActive(false);
//     co_await WaitForSecondsRealtime{0.5f};  // real time on the engine's clock
//     co_await WaitUntil{[&] { return ready; }};  // tested once per frame
//     co_await WaitForEndOfFrame{};           // after rendering, this frame
//     co_await WaitFor(request);              // completion of an asynchronous operation
//   }
//
// A sequence resumes at the earliest in the frame after the one it waited in (end-of-frame
// waits excepted). It ends when its owner is destroyed or its object deactivated.
#pragma once

#include <coroutine>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/SmallBlockPool.h"

namespace rb {

// Something that completes later: an HTTP request, a review request, another sequence.
class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;
  virtual bool isDone() const = 0;
};

struct WaitForSeconds {
  float seconds;
};
struct WaitForSecondsRealtime {
  float seconds;
};
// The waits below are what a co_await expression creates, and GCC 12 may copy those
// temporaries bitwise and destroy both copies when the coroutine is destroyed while suspended
// there. So every wait object is trivially copyable and owns nothing until the promise adopts
// what it carries; a condition's callable must be trivially copyable too (capture `this`,
// references to the sequence's locals, or plain values; not a Ref or shared_ptr by value).
// A wait's condition, carried trivially copyable: a callable of up to kInline bytes in place
// (a std::function made from it keeps it in place too, so waiting on it allocates nothing),
// a bigger one on the heap until the promise adopts it.
struct WaitCondition {
  static constexpr std::size_t kInline = 16;
  template <class F>
  explicit WaitCondition(F&& f, bool negate) {
    using D = std::decay_t<F>;
    static_assert(std::is_trivially_copyable_v<D>,
                  "Capture by reference (or `this`) in a wait condition: a capture that owns something is "
                  "unsafe in a co_await expression under GCC 12.");
    if constexpr (sizeof(D) <= kInline && alignof(D) <= alignof(std::max_align_t)) {
      ::new (static_cast<void*>(bytes)) D(std::forward<F>(f));
      adopt = negate ? +[](WaitCondition& c) -> std::function<bool()> {
        return [d = *std::launder(reinterpret_cast<const D*>(c.bytes))] { return !d(); };
      }
                     : +[](WaitCondition& c) -> std::function<bool()> {
                         return *std::launder(reinterpret_cast<const D*>(c.bytes));
                       };
    } else {
      heap = new std::function<bool()>(std::forward<F>(f));
      adopt = negate ? +[](WaitCondition& c) -> std::function<bool()> {
        std::unique_ptr<std::function<bool()>> owned(c.heap);
        return [d = std::move(*owned)] { return !d(); };
      }
                     : +[](WaitCondition& c) -> std::function<bool()> {
                         std::unique_ptr<std::function<bool()>> owned(c.heap);
                         return std::move(*owned);
                       };
    }
  }
  alignas(std::max_align_t) unsigned char bytes[kInline];
  std::function<bool()>* heap = nullptr;
  std::function<bool()> (*adopt)(WaitCondition&) = nullptr;  // once, by the promise
};
struct WaitUntil {
  template <class F>
  WaitUntil(F&& f) : condition(std::forward<F>(f), false) {}
  WaitCondition condition;
};
struct WaitWhile {
  template <class F>
  WaitWhile(F&& f) : condition(std::forward<F>(f), true) {}
  WaitCondition condition;
};
struct WaitForEndOfFrame {};
struct NextFrame {};
struct WaitForAsync {
  std::shared_ptr<const AsyncOperation>* operation;
};
// Waits for `operation`, which must be a named pointer (a temporary one would be an owning
// temporary in the co_await expression).
template <class Op>
WaitForAsync WaitFor(const std::shared_ptr<Op>& operation) {
  return WaitForAsync{new std::shared_ptr<const AsyncOperation>(operation)};
}
template <class Op>
WaitForAsync WaitFor(std::shared_ptr<Op>&& operation) = delete;

// What a suspended sequence is waiting for; read by the engine's scheduler.
struct SequenceWait {
  enum class Kind { None, NextFrame, GameTime, RealTime, Condition, EndOfFrame, Async };
  Kind kind = Kind::None;
  float seconds = 0.0f;  // GameTime / RealTime: duration, counted from the suspension
  std::function<bool()> condition;  // Condition: resume when true
  std::shared_ptr<const AsyncOperation> operation;
};

class Sequence {
 public:
  struct promise_type {
    SequenceWait wait;
    std::exception_ptr error;

    static void* operator new(std::size_t bytes) { return SmallBlockPool::Allocate(bytes); }
    static void operator delete(void* p, std::size_t bytes) noexcept { SmallBlockPool::Free(p, bytes); }

    Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    // The wait goes into the promise at once and the awaiter stays trivially copyable: GCC 12
    // can destroy a non-trivial awaiter of a suspended coroutine twice when the coroutine is
    // destroyed at that suspension point.
    struct Awaiter {
      bool await_ready() const noexcept { return false; }
      void await_suspend(std::coroutine_handle<>) const noexcept {}
      void await_resume() const noexcept {}
    };
    Awaiter Make(SequenceWait::Kind kind, float seconds = 0.0f, std::function<bool()> cond = {},
                 std::shared_ptr<const AsyncOperation> op = {}) {
      wait = SequenceWait{kind, seconds, std::move(cond), std::move(op)};
      return Awaiter{};
    }
    Awaiter await_transform(WaitForSeconds w) { return Make(SequenceWait::Kind::GameTime, w.seconds); }
    Awaiter await_transform(WaitForSecondsRealtime w) { return Make(SequenceWait::Kind::RealTime, w.seconds); }
    Awaiter await_transform(WaitUntil w) {
      return Make(SequenceWait::Kind::Condition, 0, w.condition.adopt(w.condition));
    }
    Awaiter await_transform(WaitWhile w) {
      return Make(SequenceWait::Kind::Condition, 0, w.condition.adopt(w.condition));
    }
    Awaiter await_transform(WaitForEndOfFrame) { return Make(SequenceWait::Kind::EndOfFrame); }
    Awaiter await_transform(NextFrame) { return Make(SequenceWait::Kind::NextFrame); }
    Awaiter await_transform(WaitForAsync w) {
      std::unique_ptr<std::shared_ptr<const AsyncOperation>> op(w.operation);
      return Make(SequenceWait::Kind::Async, 0, {}, std::move(*op));
    }
  };

  Sequence() = default;
  explicit Sequence(std::coroutine_handle<promise_type> h) : handle_(h) {}
  Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() {
    if (handle_) handle_.destroy();
  }

  // For the scheduler: takes the coroutine out of this wrapper.
  std::coroutine_handle<promise_type> Release() { return std::exchange(handle_, {}); }

 private:
  std::coroutine_handle<promise_type> handle_;
};

// Names a running sequence; it can be awaited with WaitFor(handle.operation()).
class SequenceHandle {
 public:
  struct State final : AsyncOperation {
    bool done = false;
    bool isDone() const override { return done; }
  };
  SequenceHandle() = default;
  explicit SequenceHandle(std::shared_ptr<State> s) : state_(std::move(s)) {}
  bool valid() const { return static_cast<bool>(state_); }
  bool done() const { return !state_ || state_->done; }
  std::shared_ptr<State> operation() const { return state_; }
  bool operator==(const SequenceHandle&) const = default;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace rb

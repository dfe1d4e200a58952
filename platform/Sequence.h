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
#include <exception>
#include <functional>
#include <memory>
#include <utility>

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
struct WaitUntil {
  std::function<bool()> condition;
};
struct WaitWhile {
  std::function<bool()> condition;
};
struct WaitForEndOfFrame {};
struct NextFrame {};
struct WaitForAsync {
  std::shared_ptr<const AsyncOperation> operation;
};
template <class Op>
WaitForAsync WaitFor(std::shared_ptr<Op> operation) {
  return WaitForAsync{std::shared_ptr<const AsyncOperation>(std::move(operation))};
}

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

    Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    struct Awaiter {
      promise_type* promise;
      SequenceWait wait;
      bool await_ready() const noexcept { return false; }
      void await_suspend(std::coroutine_handle<>) noexcept { promise->wait = std::move(wait); }
      void await_resume() const noexcept {}
    };
    Awaiter Make(SequenceWait::Kind kind, float seconds = 0.0f, std::function<bool()> cond = {},
                 std::shared_ptr<const AsyncOperation> op = {}) {
      return Awaiter{this, SequenceWait{kind, seconds, std::move(cond), std::move(op)}};
    }
    Awaiter await_transform(WaitForSeconds w) { return Make(SequenceWait::Kind::GameTime, w.seconds); }
    Awaiter await_transform(WaitForSecondsRealtime w) { return Make(SequenceWait::Kind::RealTime, w.seconds); }
    Awaiter await_transform(WaitUntil w) { return Make(SequenceWait::Kind::Condition, 0, std::move(w.condition)); }
    Awaiter await_transform(WaitWhile w) {
      return Make(SequenceWait::Kind::Condition, 0, [c = std::move(w.condition)] { return !c(); });
    }
    Awaiter await_transform(WaitForEndOfFrame) { return Make(SequenceWait::Kind::EndOfFrame); }
    Awaiter await_transform(NextFrame) { return Make(SequenceWait::Kind::NextFrame); }
    Awaiter await_transform(WaitForAsync w) {
      return Make(SequenceWait::Kind::Async, 0, {}, std::move(w.operation));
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

// Tweens: move, scale, rotate and float values over a duration, with sequences, completion
// actions and kill. Out-quad easing and scaled time unless asked otherwise. A tween whose target
// is destroyed stops silently.
#pragma once

#include <functional>
#include <memory>

#include "platform/Engine.h"

namespace rb {

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, OutBack, InBack, InOutSine, OutElastic };

float Evaluate(Ease ease, float t);

class Tween {
 public:
  struct State;

  Tween() = default;

  // Start values are taken when the tween first runs (after any delay), not when it is made.
  static Tween Move(Transform& target, Vector3 to, float duration);
  static Tween LocalMove(Transform& target, Vector3 to, float duration);
  static Tween Scale(Transform& target, Vector3 to, float duration);
  static Tween Rotate(Transform& target, Vector3 eulerTo, float duration);
  static Tween LocalRotate(Transform& target, Vector3 eulerTo, float duration);
  static Tween Value(float from, float to, float duration, std::function<void(float)> setter);
  // A sequence plays its parts one after another (Append) or together (Join, Insert).
  static Tween NewSequence();
  // Kills every tween bound to the object (or to any of its components' transform).
  static int KillAll(const Object& target, bool complete = false);

  Tween& SetEase(Ease ease);
  Tween& SetDelay(float seconds);
  Tween& SetUnscaled(bool unscaled = true);
  Tween& SetLoops(int loops);  // -1 for ever; restarts from the start each loop
  Tween& OnComplete(std::function<void()> action);
  // Binds the tween to an object: it stops when the object is destroyed.
  Tween& SetTarget(const Object& target);

  // Sequences only.
  Tween& Append(Tween t);
  Tween& Join(Tween t);
  Tween& Insert(float atSeconds, Tween t);
  Tween& AppendInterval(float seconds);
  Tween& AppendCallback(std::function<void()> action);

  // Stops the tween; with complete true it jumps to its end and runs its completion first.
  void Kill(bool complete = false);
  bool IsActive() const;
  bool IsComplete() const;
  float Duration() const;

  explicit operator bool() const { return static_cast<bool>(state_); }
  const std::shared_ptr<State>& state() const { return state_; }

 private:
  friend class TweenManager;
  explicit Tween(std::shared_ptr<State> s) : state_(std::move(s)) {}
  std::shared_ptr<State> state_;
};

}  // namespace rb

// Tweens and tween sequences, advanced once per frame after the late hooks.
#include "platform/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/SceneImpl.h"
#include "platform/SmallBlockPool.h"

namespace rb {

float Evaluate(Ease ease, float t) {
  t = Mathf::Clamp01(t);
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return t * (2.0f - t);
    case Ease::InOutQuad: return t < 0.5f ? 2.0f * t * t : -1.0f + (4.0f - 2.0f * t) * t;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: { float u = t - 1.0f; return u * u * u + 1.0f; }
    case Ease::InOutCubic: return t < 0.5f ? 4.0f * t * t * t : 1.0f + 4.0f * std::pow(t - 1.0f, 3.0f);
    case Ease::OutBack: { const float c1 = 1.70158f, c3 = c1 + 1.0f; float u = t - 1.0f; return 1.0f + c3 * u * u * u + c1 * u * u; }
    case Ease::InBack: { const float c1 = 1.70158f, c3 = c1 + 1.0f; return c3 * t * t * t - c1 * t * t; }
    case Ease::InOutSine: return -(std::cos(Mathf::PI * t) - 1.0f) / 2.0f;
    case Ease::OutElastic: {
      if (t <= 0.0f || t >= 1.0f) return t;
      const float c4 = (2.0f * Mathf::PI) / 3.0f;
      return std::pow(2.0f, -10.0f * t) * std::sin((t * 10.0f - 0.75f) * c4) + 1.0f;
    }
  }
  return t;
}

struct Tween::State {
  // Leaf tweens
  float duration = 0.0f;
  std::function<void()> capture;        // reads the start value when the tween first runs
  std::function<void(float)> apply;     // eased progress 0..1
  // A value tween keeps its ends here rather than in a wrapping closure, so that a caller's
  // small setter is the only callable it holds (and fits std::function's own storage).
  float valueFrom = 0.0f, valueTo = 0.0f;
  std::function<void(float)> valueSetter;
  // A transform tween likewise keeps what it moves and its two ends here: a shot starts one for
  // every bullet, and closures holding a Ref and a shared start value would each be allocated.
  enum class Channel : unsigned char { None, Position, LocalPosition, LocalScale, Rotation, LocalRotation };
  Channel channel = Channel::None;
  Ref<Transform> moved;
  Vector3 vectorFrom, vectorTo;
  Quaternion rotationFrom, rotationTo;

  void CaptureChannel() {
    Transform* t = moved.get();
    if (!t) return;
    switch (channel) {
      case Channel::None: break;
      case Channel::Position: vectorFrom = t->position(); break;
      case Channel::LocalPosition: vectorFrom = t->localPosition(); break;
      case Channel::LocalScale: vectorFrom = t->localScale(); break;
      case Channel::Rotation: rotationFrom = t->rotation(); break;
      case Channel::LocalRotation: rotationFrom = t->localRotation(); break;
    }
  }
  void ApplyChannel(float p) {
    Transform* t = moved.get();
    if (!t) return;
    switch (channel) {
      case Channel::None: break;
      case Channel::Position: t->SetPosition(Vector3::LerpUnclamped(vectorFrom, vectorTo, p)); break;
      case Channel::LocalPosition: t->SetLocalPosition(Vector3::LerpUnclamped(vectorFrom, vectorTo, p)); break;
      case Channel::LocalScale: t->SetLocalScale(Vector3::LerpUnclamped(vectorFrom, vectorTo, p)); break;
      case Channel::Rotation: t->SetRotation(Quaternion::SlerpUnclamped(rotationFrom, rotationTo, p)); break;
      case Channel::LocalRotation:
        t->SetLocalRotation(Quaternion::SlerpUnclamped(rotationFrom, rotationTo, p));
        break;
    }
  }
  // Sequences
  struct Item {
    float at = 0.0f;
    std::shared_ptr<State> tween;
    std::function<void()> callback;
    bool fired = false;
  };
  bool isSequence = false;
  // From the small-block pool, as the states are: a knock-out plays a sequence mid-fight.
  std::vector<Item, BlockAllocator<Item>> items;
  float cursor = 0.0f;       // where the next Append goes
  float lastStart = 0.0f;    // where the last appended item started, for Join

  Ease ease = Ease::OutQuad;
  float delay = 0.0f;
  bool unscaled = false;
  int loops = 1;
  std::function<void()> onComplete;
  std::shared_ptr<Object::Life> targetLife;
  bool hasTarget = false;

  float elapsed = 0.0f;
  bool started = false;
  bool complete = false;
  bool killed = false;
  bool owned = false;  // inside a sequence: driven by it, not by the manager

  float LoopLength() const {
    if (!isSequence) return duration;
    float end = cursor;
    for (const auto& it : items)
      if (it.tween) end = std::max(end, it.at + it.tween->TotalLength());
    return end;
  }
  float TotalLength() const { return loops < 0 ? INFINITY : delay + LoopLength() * static_cast<float>(loops); }
  bool TargetGone() const { return hasTarget && (!targetLife || !targetLife->alive); }

  // Moves the tween to `t` seconds since it was made (delay included). Returns true when done.
  bool Goto(float t) {
    if (killed || complete) return complete;
    if (TargetGone()) {
      killed = true;
      return false;
    }
    float local = t - delay;
    if (local < 0.0f) return false;
    float len = LoopLength();
    int loop = 0;
    float inLoop = local;
    if (len > 0.0f) {
      loop = static_cast<int>(local / len);
      inLoop = local - static_cast<float>(loop) * len;
      if (loops >= 0 && loop >= loops) {
        loop = loops - 1;
        inLoop = len;
      }
    }
    if (!started || (loop > 0 && !isSequence)) {
      if (!started) {
        if (capture) capture();
        CaptureChannel();
      }
      started = true;
    }
    if (isSequence) {
      for (auto& it : items) {
        if (it.callback && !it.fired && inLoop >= it.at) {
          it.fired = true;
          it.callback();
          if (killed) return false;
        }
        if (it.tween && inLoop >= it.at) it.tween->Goto(inLoop - it.at);
      }
    } else if (apply || valueSetter || channel != Channel::None) {
      float p = duration > 0.0f ? inLoop / duration : 1.0f;
      if (apply)
        apply(Evaluate(ease, p));
      else if (valueSetter)
        valueSetter(Mathf::LerpUnclamped(valueFrom, valueTo, Evaluate(ease, p)));
      else
        ApplyChannel(Evaluate(ease, p));
    }
    bool finished = loops >= 0 && local >= len * static_cast<float>(loops);
    if (finished) Complete();
    return finished;
  }

  void Complete() {
    if (complete) return;
    complete = true;
    if (onComplete) {
      // Taken out, not copied (a copy of a large callable allocates): it runs once, and the
      // local keeps it alive should it destroy this state.
      auto fn = std::move(onComplete);
      fn();
    }
  }
};

namespace {
TweenManager& Manager() { return Scene::Current().impl().tweens; }

// Tween states come from the small-block pool: a fighter's change of pose fades two weights per
// joint, and each would otherwise allocate in the middle of a fight.
std::shared_ptr<Tween::State> NewState() { return std::allocate_shared<Tween::State>(BlockAllocator<Tween::State>{}); }

Tween::State* Leaf(std::shared_ptr<Tween::State>& s, float duration) {
  s = NewState();
  s->duration = std::max(0.0f, duration);
  return s.get();
}
}  // namespace

// A fight runs a few dozen tweens at once: the lists and the pool start with room for them,
// so no step of the first fight grows them either.
TweenManager::TweenManager() {
  constexpr std::size_t kTweens = 128;
  active_.reserve(kTweens);
  snapshot_.reserve(kTweens);
  std::vector<std::shared_ptr<Tween::State>> made;
  made.reserve(kTweens);
  while (made.size() < kTweens) made.push_back(NewState());
}

void TweenManager::Add(std::shared_ptr<Tween::State> s) { active_.push_back(std::move(s)); }

void TweenManager::Update(float scaledDelta, float unscaledDelta) {
  // Completion actions may start new tweens; those begin next frame. The snapshot keeps its
  // storage from frame to frame (taken out of the member while it is in use).
  std::vector<std::shared_ptr<Tween::State>> now = std::move(snapshot_);
  now.assign(active_.begin(), active_.end());
  for (auto& s : now) {
    if (s->killed || s->complete || s->owned) continue;
    s->elapsed += s->unscaled ? unscaledDelta : scaledDelta;
    s->Goto(s->elapsed);
  }
  active_.erase(std::remove_if(active_.begin(), active_.end(),
                               [](const auto& s) { return s->killed || s->complete || s->owned; }),
                active_.end());
  now.clear();
  snapshot_ = std::move(now);
}

int TweenManager::KillAll(const Object& target, bool complete) {
  const auto* go = dynamic_cast<const GameObject*>(&target);
  auto matches = [&](const Tween::State& s) {
    if (!s.hasTarget || !s.targetLife) return false;
    if (s.targetLife == target.life()) return true;
    return go && s.targetLife == go->transform().life();
  };
  int n = 0;
  std::vector<std::shared_ptr<Tween::State>> now = std::move(snapshot_);
  now.assign(active_.begin(), active_.end());
  for (auto& s : now)
    if (!s->killed && !s->complete && matches(*s)) {
      Tween(s).Kill(complete);
      ++n;
    }
  now.clear();
  snapshot_ = std::move(now);
  return n;
}

namespace {
// A running tween of one of the target's channels, its end still to be set by the caller.
std::shared_ptr<Tween::State> TransformTween(Transform& target, Tween::State::Channel channel, float duration) {
  std::shared_ptr<Tween::State> s;
  Leaf(s, duration);
  s->channel = channel;
  s->moved = &target;
  s->targetLife = target.life();
  s->hasTarget = true;
  Manager().Add(s);
  return s;
}
}  // namespace

Tween Tween::Move(Transform& target, Vector3 to, float duration) {
  auto s = TransformTween(target, State::Channel::Position, duration);
  s->vectorTo = to;
  return Tween(s);
}

Tween Tween::LocalMove(Transform& target, Vector3 to, float duration) {
  auto s = TransformTween(target, State::Channel::LocalPosition, duration);
  s->vectorTo = to;
  return Tween(s);
}

Tween Tween::Scale(Transform& target, Vector3 to, float duration) {
  auto s = TransformTween(target, State::Channel::LocalScale, duration);
  s->vectorTo = to;
  return Tween(s);
}

Tween Tween::Rotate(Transform& target, Vector3 eulerTo, float duration) {
  auto s = TransformTween(target, State::Channel::Rotation, duration);
  s->rotationTo = Quaternion::Euler(eulerTo);
  return Tween(s);
}

Tween Tween::LocalRotate(Transform& target, Vector3 eulerTo, float duration) {
  auto s = TransformTween(target, State::Channel::LocalRotation, duration);
  s->rotationTo = Quaternion::Euler(eulerTo);
  return Tween(s);
}

Tween Tween::Value(float from, float to, float duration, std::function<void(float)> setter) {
  std::shared_ptr<State> s;
  Leaf(s, duration);
  s->valueFrom = from;
  s->valueTo = to;
  s->valueSetter = setter ? std::move(setter) : [](float) {};
  Manager().Add(s);
  return Tween(s);
}

Tween Tween::NewSequence() {
  auto s = NewState();
  s->isSequence = true;
  s->ease = Ease::Linear;
  Manager().Add(s);
  return Tween(s);
}

int Tween::KillAll(const Object& target, bool complete) { return Manager().KillAll(target, complete); }

Tween& Tween::SetEase(Ease e) {
  if (state_) state_->ease = e;
  return *this;
}
Tween& Tween::SetDelay(float seconds) {
  if (state_) state_->delay = std::max(0.0f, seconds);
  return *this;
}
Tween& Tween::SetUnscaled(bool unscaled) {
  if (state_) state_->unscaled = unscaled;
  return *this;
}
Tween& Tween::SetLoops(int loops) {
  if (state_) state_->loops = loops == 0 ? 1 : loops;
  return *this;
}
Tween& Tween::OnComplete(std::function<void()> action) {
  if (state_) state_->onComplete = std::move(action);
  return *this;
}
Tween& Tween::SetTarget(const Object& target) {
  if (state_) {
    state_->targetLife = target.life();
    state_->hasTarget = true;
  }
  return *this;
}

namespace {
void Adopt(Tween::State& seq, const Tween& child) {
  if (child.state()) child.state()->owned = true;
  (void)seq;
}
}  // namespace

Tween& Tween::Append(Tween t) {
  if (!state_ || !state_->isSequence || !t.state_) return *this;
  Adopt(*state_, t);
  state_->lastStart = state_->cursor;
  state_->items.push_back({state_->cursor, t.state_, {}, false});
  state_->cursor += t.state_->TotalLength();
  return *this;
}

Tween& Tween::Join(Tween t) {
  if (!state_ || !state_->isSequence || !t.state_) return *this;
  Adopt(*state_, t);
  state_->items.push_back({state_->lastStart, t.state_, {}, false});
  state_->cursor = std::max(state_->cursor, state_->lastStart + t.state_->TotalLength());
  return *this;
}

Tween& Tween::Insert(float atSeconds, Tween t) {
  if (!state_ || !state_->isSequence || !t.state_) return *this;
  Adopt(*state_, t);
  state_->items.push_back({std::max(0.0f, atSeconds), t.state_, {}, false});
  return *this;
}

Tween& Tween::AppendInterval(float seconds) {
  if (state_ && state_->isSequence) {
    state_->lastStart = state_->cursor;
    state_->cursor += std::max(0.0f, seconds);
  }
  return *this;
}

Tween& Tween::AppendCallback(std::function<void()> action) {
  if (state_ && state_->isSequence) state_->items.push_back({state_->cursor, nullptr, std::move(action), false});
  return *this;
}

void Tween::Kill(bool complete) {
  if (!state_ || state_->killed || state_->complete) return;
  if (complete && !state_->TargetGone()) {
    if (state_->loops < 0) state_->loops = 1;
    state_->elapsed = state_->TotalLength();
    state_->Goto(state_->elapsed);
    state_->Complete();
  }
  state_->killed = true;
}

bool Tween::IsActive() const { return state_ && !state_->killed && !state_->complete; }
bool Tween::IsComplete() const { return state_ && state_->complete; }
float Tween::Duration() const { return state_ ? state_->LoopLength() : 0.0f; }

}  // namespace rb

// Playback: state clocks, transitions and fades, sampling, blending and animation events.
#include <algorithm>
#include <cmath>

#include "engine/anim/AnimatorImpl.h"

namespace rb {

namespace {

// A huge time step over a tiny looping clip would otherwise fire its events thousands of
// times in one frame.
constexpr long long kMaxEventPassesPerFrame = 64;

}  // namespace

// Builds a clock at a fraction of the state's pass: 0.25 of a two-second clip starts at 0.5 s. The
// index must be valid. Events before the start are skipped, while one exactly at the start is
// still delivered.
Animator::Impl::Playing Animator::Impl::Enter(int state, float normalizedTime) const {
  Playing p;
  p.state = state;
  p.seconds = static_cast<double>(std::max(0.0f, normalizedTime)) * states[static_cast<std::size_t>(state)].timeBase;
  p.previousSeconds = p.eventFrom = p.seconds;
  p.eventsInclusive = true;
  return p;
}

// The clock is not wrapped at the end of a loop. Exit times and events count passes from it, so it
// has to keep growing.
void Animator::Impl::Step(Playing& p, double dt) const {
  p.previousSeconds = p.seconds;
  if (p.state < 0) return;
  // A negative state speed counts as 0, like the animator's own speed.
  p.seconds += dt * std::max(0.0f, controller->states[static_cast<std::size_t>(p.state)].speed);
}

// The whole part counts finished passes: 3 s in a two-second clip gives 1.5. The state must not be
// -1.
double Animator::Impl::Normalized(const Playing& p, double seconds) const {
  return seconds / states[static_cast<std::size_t>(p.state)].timeBase;
}

bool Animator::Impl::ExitTimeReached(const Transition& t, const Playing& p) const {
  if (p.state < 0) return false;
  const double prev = Normalized(p, p.previousSeconds), now = Normalized(p, p.seconds);
  const double e = t.authored->exitTime;
  // For a loop with exit time 0.25, moving from 1.7 to 2.3 gives k = 2 and the point 2.25, which
  // lies after 1.7, so it was passed. Going on from 2.3 to 2.6 finds 2.25 again and fails until
  // the next pass. An exit time of 1 or more, or a clip that doesn't loop, is instead compared
  // with the total clock and stays reached.
  if (states[static_cast<std::size_t>(p.state)].loop && e < 1.0) {
    // The latest pass point at or before now must lie after where this evaluation started.
    const double k = std::floor(now - e);
    return k + e > prev;
  }
  return now >= e;
}

bool Animator::Impl::Holds(const Condition& c) const {
  // Checked before the mode, so even IfNot fails on an unknown parameter.
  if (c.parameter < 0) return false;
  const auto type = controller->parameters[static_cast<std::size_t>(c.parameter)].type;
  const ParameterValue& v = parameters[static_cast<std::size_t>(c.parameter)];
  // Each type is given both a number and a truth value, so every mode works with every type; a set
  // bool compares as 1.
  float value = 0.0f;
  bool truth = false;
  switch (type) {
    case AnimatorControllerParameterType::Float:
      value = v.f, truth = v.f != 0.0f;
      break;
    case AnimatorControllerParameterType::Int:
      value = static_cast<float>(v.i), truth = v.i != 0;
      break;
    case AnimatorControllerParameterType::Bool:
    case AnimatorControllerParameterType::Trigger:
      value = v.b ? 1.0f : 0.0f, truth = v.b;
      break;
  }
  switch (c.mode) {
    case AnimatorConditionMode::If:
      return truth;
    case AnimatorConditionMode::IfNot:
      return !truth;
    case AnimatorConditionMode::Greater:
      return value > c.threshold;
    case AnimatorConditionMode::Less:
      return value < c.threshold;
    case AnimatorConditionMode::Equals:
      return value == c.threshold;
    case AnimatorConditionMode::NotEqual:
      return value != c.threshold;
  }
  return false;
}

// All conditions must hold, and the exit time too if there is one. With neither, the transition
// fires at the first chance.
bool Animator::Impl::Holds(const Transition& t, const Playing& source) const {
  for (const auto& c : t.conditions)
    if (!Holds(c)) return false;
  return !t.authored->hasExitTime || ExitTimeReached(t, source);
}

void Animator::Impl::Take(const Transition& t) {
  // Only the triggers of the transition taken are consumed; those of transitions that failed stay
  // set for later evaluations.
  for (const auto& c : t.conditions)
    if (c.parameter >= 0 &&
        controller->parameters[static_cast<std::size_t>(c.parameter)].type == AnimatorControllerParameterType::Trigger)
      parameters[static_cast<std::size_t>(c.parameter)].b = false;
  StartFade(t.destination, t.authored->duration, t.authored->offset);
}

void Animator::Impl::StartFade(int destination, double duration, float normalizedOffset) {
  const Playing target = Enter(destination, normalizedOffset);
  // An instant switch also means fading is never set with a zero duration, which Advance divides
  // by.
  if (duration <= 0.0) {
    current = target;
    fading = sourceFrozen = false;
    return;
  }
  if (fading) {
    // Interrupting a fade: fade out from the pose already reached rather than jump. Before
    // the first evaluation there is no pose yet, so the half-faded-in state takes over.
    if (bound) {
      // A copy is needed because each evaluation builds its result in poseA, starting from this
      // frozen pose until the fade ends.
      std::copy(poseA.begin(), poseA.end(), frozen.begin());
      sourceFrozen = true;
    } else {
      sourceFrozen = false;
    }
    // The state that was fading in becomes the source. With a frozen pose, its clock stops and its
    // events are no longer collected.
    current = next;
  }
  next = target;
  fading = true;
  fadeElapsed = 0.0;
  fadeDuration = duration;
}

// At most one transition is taken per evaluation. Those from any state come first, and within a
// list the authored order decides.
void Animator::Impl::EvaluateTransitions() {
  // During a fade the incoming state counts as active, so a transition to it without
  // canTransitionToSelf can't restart it halfway. The reference isn't used after Take, which
  // changes what it refers to.
  const Playing& active = fading ? next : current;
  for (const auto& t : anyState) {
    if (t.destination == active.state && !t.authored->canTransitionToSelf) continue;
    if (Holds(t, active)) {
      Take(t);
      return;
    }
  }
  // A state's own transitions wait until the fade into it is over.
  if (fading || current.state < 0) return;
  for (const auto& t : states[static_cast<std::size_t>(current.state)].transitions) {
    if (Holds(t, current)) {
      Take(t);
      return;
    }
  }
}

void Animator::Impl::Sample(const Playing& p, float* pose) const {
  // Channels this state's clip doesn't animate fall back to their defaults instead of keeping what
  // another state left there.
  std::copy(defaults.begin(), defaults.end(), pose);
  if (p.state < 0) return;
  const AnimationClip* clip = controller->states[static_cast<std::size_t>(p.state)].motion.get();
  if (!clip) return;
  const float t = clip->WrapTime(p.seconds);
  const auto& curves = clip->curves();
  const auto& map = states[static_cast<std::size_t>(p.state)].curveBindings;
  for (std::size_t i = 0; i < curves.size(); ++i)
    AnimationClip::SampleCurve(curves[i], t, pose + static_cast<std::size_t>(map[i]) * kPoseStride);
}

// Blends b into a in place: weight 0 keeps a and 1 gives b. Rotations go through Slerp, as their
// four numbers form one quaternion; the rest are linear, so 2 towards 6 at 0.25 gives 3.
void Animator::Impl::Blend(float* a, const float* b, float w) const {
  for (std::size_t i = 0; i < bindings.size(); ++i) {
    float* x = a + i * kPoseStride;
    const float* y = b + i * kPoseStride;
    if (bindings[i].channel == ClipChannel::LocalRotation) {
      const Quaternion q = Quaternion::Slerp({x[0], x[1], x[2], x[3]}, {y[0], y[1], y[2], y[3]}, w);
      x[0] = q.x, x[1] = q.y, x[2] = q.z, x[3] = q.w;
    } else {
      for (int k = 0; k < bindings[i].components; ++k) x[k] += (y[k] - x[k]) * w;
    }
  }
}

// Queues the events the state's clock passed since they were last collected: every pass of
// a loop delivers its events once.
void Animator::Impl::CollectEvents(Playing& p) {
  const double from = p.eventFrom, to = p.seconds;
  const bool inclusive = p.eventsInclusive;
  // The window moves on even when the state has no clip or events, so a second call without a Step
  // in between queues nothing.
  p.eventFrom = to;
  p.eventsInclusive = false;
  if (p.state < 0 || to < from || (to == from && !inclusive)) return;
  const AnimationClip* clip = controller->states[static_cast<std::size_t>(p.state)].motion.get();
  if (!clip || clip->events().empty()) return;
  // The start is excluded except on a fresh entry, and the end is included, so an event on the
  // border of two evaluations is queued once.
  auto passed = [&](double at) { return (at > from || (inclusive && at == from)) && at <= to; };
  const double length = clip->length();
  if (!clip->loop() || length <= 0.0) {
    for (const auto& e : clip->events())
      if (passed(e.time)) pending.push_back(&e);
    return;
  }
  // With length 2 and a clock going from 3.5 to 6.1, passes 1 to 3 are checked. An event at 1.8
  // falls on 3.8, 5.8 and 7.8, and the first two are queued. Events beyond the pass limit are
  // dropped, as eventFrom has already moved to the end.
  const auto first = static_cast<long long>(std::floor(from / length));
  const auto last = std::min(static_cast<long long>(std::floor(to / length)), first + kMaxEventPassesPerFrame - 1);
  for (long long pass = first; pass <= last; ++pass)
    for (const auto& e : clip->events())
      if (passed(static_cast<double>(pass) * length + e.time)) pending.push_back(&e);
}

void Animator::Impl::Deliver() {
  // If a handler calls Advance, the nested call leaves its events in pending and the outer loop
  // delivers them.
  if (delivering || pending.empty()) return;
  // Handlers may play states, set another controller or destroy the animator: keep the
  // clips alive and stop the moment this animator is gone.
  const std::shared_ptr<const AnimatorController> keep = controller;
  const std::shared_ptr<Object::Life> life = self.life();
  delivering = true;
  while (!pending.empty()) {
    // Swapping lets handlers queue new events without changing the vector being walked, and both
    // keep their capacity.
    std::swap(pending, batch);
    pending.clear();
    for (const AnimationEvent* e : batch) {
      // The count is fixed per event, so a listener added by a handler first hears the next event.
      // The list can't shrink meanwhile, because Prune does nothing during delivery.
      const std::size_t n = listeners.size();
      for (std::size_t i = 0; i < n; ++i) {
        // This copy keeps the listener alive during its handler, even if the vector reallocates.
        const std::shared_ptr<Listener> l = listeners[i];
        if (l->removed || !l->owner->alive || l->functionName != e->functionName) continue;
        l->handler(*e);
        // The animator may be gone, so no member may be touched after this, not even delivering;
        // life is a local copy for that reason.
        if (!life->alive) return;
      }
    }
    batch.clear();
  }
  delivering = false;
  Prune();
}

void Animator::Impl::Prune() {
  if (delivering) return;
  std::erase_if(listeners, [](const std::shared_ptr<Listener>& l) { return l->removed || !l->owner->alive; });
}

void Animator::Impl::Advance(float deltaSeconds) {
  if (!controller || states.empty()) return;
  if (!bound) Resolve();
  // Negative time or speed counts as 0. A zero step still evaluates transitions and writes the
  // pose.
  const double dt = static_cast<double>(std::max(0.0f, deltaSeconds)) * std::max(0.0f, self.speed);

  if (!(fading && sourceFrozen)) Step(current, dt);
  if (fading) {
    Step(next, dt);
    fadeElapsed += dt;
    // The incoming state has already been stepped by the full dt, so time beyond the end of the
    // fade isn't lost.
    if (fadeElapsed >= fadeDuration) {
      current = next;
      next = {};
      fading = sourceFrozen = false;
    }
  }
  // Collected before transitions are evaluated, since taking one may replace the state whose
  // events were just passed.
  if (!(fading && sourceFrozen)) CollectEvents(current);
  if (fading) CollectEvents(next);

  EvaluateTransitions();
  // A state entered just now delivers the events at its starting moment.
  if (!(fading && sourceFrozen)) CollectEvents(current);
  // States already collected above add nothing here, because their window is now empty.
  if (fading) CollectEvents(next);

  if (fading && sourceFrozen)
    std::copy(frozen.begin(), frozen.end(), poseA.begin());
  else
    Sample(current, poseA.data());
  if (fading) {
    Sample(next, poseB.data());
    // The weight is fadeElapsed over fadeDuration, so a fade started in this evaluation still
    // shows the source pose at weight 0.
    Blend(poseA.data(), poseB.data(), static_cast<float>(std::clamp(fadeElapsed / fadeDuration, 0.0, 1.0)));
  }
  // Written before delivery so that handlers see this evaluation's pose. Deliver comes last
  // because a handler may destroy the animator.
  Write(poseA.data());
  Deliver();
}

// Without a controller or state the info keeps its defaults. A state without a clip reports length
// 0, although its normalized time runs on the one-second base.
AnimatorStateInfo Animator::Impl::Info(const Playing& p) const {
  AnimatorStateInfo info;
  if (!controller || p.state < 0) return info;
  const AnimatorState& s = controller->states[static_cast<std::size_t>(p.state)];
  info.name = s.name;
  info.normalizedTime = static_cast<float>(Normalized(p, p.seconds));
  info.length = s.motion ? s.motion->length() : 0.0f;
  info.speed = s.speed;
  info.loop = s.motion && s.motion->loop();
  return info;
}

}  // namespace rb

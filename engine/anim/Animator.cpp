// The animator component: plays a controller's state machine on the animator's hierarchy.
//
// A controller is compiled once when it is set (state and parameter names become indices, the
// channels of every clip become one list of bindings). The hierarchy is resolved on the first
// evaluation; from then on a frame samples into preallocated pose buffers, blends, writes and
// delivers events without allocating.
#include "platform/Animator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace rb {

namespace {

// A state without a clip (or with a zero-length one) still has a clock, so that exit times
// and normalized time mean something: one second per pass.
constexpr double kEmptyStateSeconds = 1.0;
// A huge time step over a tiny looping clip would otherwise fire its events thousands of
// times in one frame.
constexpr long long kMaxEventPassesPerFrame = 64;
constexpr std::size_t kPoseStride = 4;

}  // namespace

struct Animator::Impl {
  explicit Impl(Animator& owner) : self(owner) {}

  struct Condition {
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    int parameter = -1;  // -1: unknown, never holds
    float threshold = 0.0f;
  };
  struct Transition {
    const AnimatorStateTransition* authored = nullptr;
    int destination = -1;
    std::vector<Condition> conditions;
  };
  struct CompiledState {
    std::vector<Transition> transitions;
    std::vector<int> curveBindings;  // binding index of each curve of the state's clip
    double timeBase = kEmptyStateSeconds;
    bool loop = false;
  };
  struct ParameterValue {
    float f = 0.0f;
    int i = 0;
    bool b = false;
  };
  // One animated channel of the controller, the union of every clip's curves.
  struct Binding {
    std::string path;
    std::string property;
    ClipChannel channel = ClipChannel::Float;
    int components = 1;
    Ref<Transform> transform;
    Ref<GameObject> activeObject;  // the "active" property
    Ref<Component> component;      // an AnimatedProperties component
    AnimatedProperties* properties = nullptr;
    int slot = -1;
  };
  // A state being played: its clock in clip seconds (after the state's speed).
  struct Playing {
    int state = -1;
    double seconds = 0.0;
    double previousSeconds = 0.0;  // at the start of this evaluation, for exit times
    double eventFrom = 0.0;        // events up to here have been delivered
    bool eventsInclusive = true;   // a fresh start also delivers events at its very first moment
  };
  struct Listener {
    std::string functionName;
    std::shared_ptr<Object::Life> owner;
    EventHandler handler;
    bool removed = false;
  };

  Animator& self;
  std::shared_ptr<const AnimatorController> controller;
  std::vector<CompiledState> states;
  std::vector<Transition> anyState;
  int defaultState = 0;
  std::vector<ParameterValue> parameters;
  std::vector<std::string> reportedNames;

  std::vector<Binding> bindings;
  std::vector<float> defaults, poseA, poseB, frozen;
  bool bound = false;

  Playing current, next;
  bool fading = false;
  bool sourceFrozen = false;  // a fade that interrupted another fades out from the pose it had reached
  double fadeElapsed = 0.0, fadeDuration = 0.0;

  std::vector<std::shared_ptr<Listener>> listeners;
  std::vector<const AnimationEvent*> pending, batch;
  bool delivering = false;

  // ------------------------------------------------------------------------------------------
  // Controller

  void ReportOnce(std::string_view name, std::string_view what) {
    for (const auto& n : reportedNames)
      if (n == name) return;
    reportedNames.emplace_back(name);
    Log::Error("Animator on '" + self.gameObject().name + "': " + std::string(what) + " \"" + std::string(name) + "\"");
  }

  int FindStateIndex(std::string_view name) const {
    if (!controller) return -1;
    for (std::size_t i = 0; i < controller->states.size(); ++i)
      if (controller->states[i].name == name) return static_cast<int>(i);
    return -1;
  }

  int FindParameterIndex(std::string_view name) const {
    if (!controller) return -1;
    for (std::size_t i = 0; i < controller->parameters.size(); ++i)
      if (controller->parameters[i].name == name) return static_cast<int>(i);
    return -1;
  }

  Transition Compile(const AnimatorStateTransition& t) {
    Transition out;
    out.authored = &t;
    out.destination = FindStateIndex(t.destinationState);
    if (out.destination < 0)
      Log::Error("Animator controller '" + controller->name + "': transition to unknown state \"" + t.destinationState +
                 "\" is ignored");
    for (const auto& c : t.conditions) {
      Condition cc{c.mode, FindParameterIndex(c.parameter), c.threshold};
      if (cc.parameter < 0)
        Log::Error("Animator controller '" + controller->name + "': condition on unknown parameter \"" + c.parameter +
                   "\" never holds");
      out.conditions.push_back(cc);
    }
    return out;
  }

  int BindingFor(const AnimationClip::Curve& curve) {
    for (std::size_t i = 0; i < bindings.size(); ++i) {
      const Binding& b = bindings[i];
      if (b.channel == curve.channel && b.path == curve.path &&
          (curve.channel != ClipChannel::Float || b.property == curve.property))
        return static_cast<int>(i);
    }
    Binding& b = bindings.emplace_back();
    b.path = curve.path;
    b.property = curve.property;
    b.channel = curve.channel;
    b.components = curve.components;
    return static_cast<int>(bindings.size()) - 1;
  }

  void SetController(std::shared_ptr<const AnimatorController> c) {
    controller = std::move(c);
    states.clear();
    anyState.clear();
    bindings.clear();
    pending.clear();
    reportedNames.clear();
    bound = false;
    defaultState = 0;
    if (!controller) {
      parameters.clear();
      current = next = {};
      fading = sourceFrozen = false;
      return;
    }
    states.resize(controller->states.size());
    for (std::size_t i = 0; i < controller->states.size(); ++i) {
      const AnimatorState& s = controller->states[i];
      CompiledState& cs = states[i];
      for (const auto& t : s.transitions) {
        Transition ct = Compile(t);
        if (ct.destination >= 0) cs.transitions.push_back(std::move(ct));
      }
      if (const AnimationClip* clip = s.motion.get()) {
        if (clip->length() > 0.0f) cs.timeBase = clip->length();
        cs.loop = clip->loop();
        for (const auto& curve : clip->curves()) cs.curveBindings.push_back(BindingFor(curve));
      }
    }
    for (const auto& t : controller->anyStateTransitions) {
      Transition ct = Compile(t);
      if (ct.destination >= 0) anyState.push_back(std::move(ct));
    }
    if (!controller->defaultState.empty()) {
      defaultState = FindStateIndex(controller->defaultState);
      if (defaultState < 0) {
        Log::Error("Animator controller '" + controller->name + "': unknown default state \"" +
                   controller->defaultState + "\", starting in the first state");
        defaultState = 0;
      }
    }
    const std::size_t n = bindings.size() * kPoseStride;
    defaults.assign(n, 0.0f);
    poseA.assign(n, 0.0f);
    poseB.assign(n, 0.0f);
    frozen.assign(n, 0.0f);
    // A handler may set a controller while a batch of events is being delivered: leave the
    // batch alone then.
    pending.reserve(16);
    if (!delivering) batch.reserve(16);
    ResetPlayback();
  }

  void ResetPlayback() {
    fading = sourceFrozen = false;
    fadeElapsed = fadeDuration = 0.0;
    next = {};
    if (!controller) return;
    parameters.assign(controller->parameters.size(), {});
    for (std::size_t i = 0; i < parameters.size(); ++i) {
      const auto& p = controller->parameters[i];
      parameters[i] = {p.defaultFloat, p.defaultInt, p.type == AnimatorControllerParameterType::Bool && p.defaultBool};
    }
    current = states.empty() ? Playing{} : Enter(defaultState, 0.0f);
  }

  // ------------------------------------------------------------------------------------------
  // Hierarchy

  static void ReadValue(const Binding& b, float* out) {
    switch (b.channel) {
      case ClipChannel::LocalPosition:
      case ClipChannel::LocalScale: {
        Vector3 v = b.channel == ClipChannel::LocalPosition ? Vector3{} : Vector3::One();
        if (Transform* t = b.transform.get())
          v = b.channel == ClipChannel::LocalPosition ? t->localPosition() : t->localScale();
        out[0] = v.x, out[1] = v.y, out[2] = v.z;
        return;
      }
      case ClipChannel::LocalRotation: {
        Quaternion q = Quaternion::Identity();
        if (Transform* t = b.transform.get()) q = t->localRotation();
        out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
        return;
      }
      case ClipChannel::Float:
        out[0] = 0.0f;
        if (GameObject* g = b.activeObject.get())
          out[0] = g->activeSelf() ? 1.0f : 0.0f;
        else if (b.component && b.properties)
          out[0] = b.properties->GetAnimatedProperty(b.slot);
        return;
    }
  }

  // Resolves every binding against the hierarchy. A channel whose target is new takes that
  // target's current value as its default; one that still points where it did keeps its default.
  void Resolve() {
    for (std::size_t i = 0; i < bindings.size(); ++i) {
      Binding& b = bindings[i];
      const Transform* oldTransform = b.transform.get();
      const Component* oldComponent = b.component.get();
      b.transform = self.transform().Find(b.path);
      b.activeObject = nullptr;
      b.component = nullptr;
      b.properties = nullptr;
      b.slot = -1;
      Transform* t = b.transform.get();
      if (!t) {
        Log::Error("Animator on '" + self.gameObject().name + "': nothing at \"" + b.path + "\" to animate");
        continue;
      }
      if (b.channel == ClipChannel::Float) {
        if (b.property == kActiveProperty) {
          b.activeObject = &t->gameObject();
        } else {
          for (const auto& c : t->gameObject().components()) {
            auto* props = dynamic_cast<AnimatedProperties*>(c.get());
            if (!props) continue;
            const int slot = props->FindAnimatedProperty(b.property);
            if (slot < 0) continue;
            b.component = c.get();
            b.properties = props;
            b.slot = slot;
            break;
          }
          if (!b.properties)
            Log::Error("Animator on '" + self.gameObject().name + "': \"" + b.path + "\" has no property \"" +
                       b.property + "\"");
        }
      }
      const bool sameTarget = bound && t == oldTransform &&
                              (b.channel != ClipChannel::Float || b.activeObject || b.component.get() == oldComponent);
      if (!sameTarget) ReadValue(b, &defaults[i * kPoseStride]);
    }
    if (!bound) std::copy(defaults.begin(), defaults.end(), poseA.begin());
    bound = true;
  }

  void Write(const float* pose) {
    for (std::size_t i = 0; i < bindings.size(); ++i) {
      const Binding& b = bindings[i];
      const float* v = pose + i * kPoseStride;
      switch (b.channel) {
        case ClipChannel::LocalPosition:
          if (Transform* t = b.transform.get()) t->SetLocalPosition({v[0], v[1], v[2]});
          break;
        case ClipChannel::LocalRotation:
          if (Transform* t = b.transform.get()) t->SetLocalRotation({v[0], v[1], v[2], v[3]});
          break;
        case ClipChannel::LocalScale:
          if (Transform* t = b.transform.get()) t->SetLocalScale({v[0], v[1], v[2]});
          break;
        case ClipChannel::Float:
          if (GameObject* g = b.activeObject.get()) {
            const bool on = v[0] > 0.5f;
            if (g->activeSelf() != on) g->SetActive(on);
          } else if (b.component && b.properties) {
            b.properties->SetAnimatedProperty(b.slot, v[0]);
          }
          break;
      }
    }
  }

  // ------------------------------------------------------------------------------------------
  // Playback

  Playing Enter(int state, float normalizedTime) const {
    Playing p;
    p.state = state;
    p.seconds = static_cast<double>(std::max(0.0f, normalizedTime)) * states[static_cast<std::size_t>(state)].timeBase;
    p.previousSeconds = p.eventFrom = p.seconds;
    p.eventsInclusive = true;
    return p;
  }

  void Step(Playing& p, double dt) const {
    p.previousSeconds = p.seconds;
    if (p.state < 0) return;
    // A negative state speed counts as 0, like the animator's own speed.
    p.seconds += dt * std::max(0.0f, controller->states[static_cast<std::size_t>(p.state)].speed);
  }

  double Normalized(const Playing& p, double seconds) const {
    return seconds / states[static_cast<std::size_t>(p.state)].timeBase;
  }

  bool ExitTimeReached(const Transition& t, const Playing& p) const {
    if (p.state < 0) return false;
    const double prev = Normalized(p, p.previousSeconds), now = Normalized(p, p.seconds);
    const double e = t.authored->exitTime;
    if (states[static_cast<std::size_t>(p.state)].loop && e < 1.0) {
      // The latest pass point at or before now must lie after where this evaluation started.
      const double k = std::floor(now - e);
      return k + e > prev;
    }
    return now >= e;
  }

  bool Holds(const Condition& c) const {
    if (c.parameter < 0) return false;
    const auto type = controller->parameters[static_cast<std::size_t>(c.parameter)].type;
    const ParameterValue& v = parameters[static_cast<std::size_t>(c.parameter)];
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

  bool Holds(const Transition& t, const Playing& source) const {
    for (const auto& c : t.conditions)
      if (!Holds(c)) return false;
    return !t.authored->hasExitTime || ExitTimeReached(t, source);
  }

  void Take(const Transition& t) {
    for (const auto& c : t.conditions)
      if (c.parameter >= 0 && controller->parameters[static_cast<std::size_t>(c.parameter)].type ==
                                  AnimatorControllerParameterType::Trigger)
        parameters[static_cast<std::size_t>(c.parameter)].b = false;
    StartFade(t.destination, t.authored->duration, t.authored->offset);
  }

  void StartFade(int destination, double duration, float normalizedOffset) {
    const Playing target = Enter(destination, normalizedOffset);
    if (duration <= 0.0) {
      current = target;
      fading = sourceFrozen = false;
      return;
    }
    if (fading) {
      // Interrupting a fade: fade out from the pose already reached rather than jump. Before
      // the first evaluation there is no pose yet, so the half-faded-in state takes over.
      if (bound) {
        std::copy(poseA.begin(), poseA.end(), frozen.begin());
        sourceFrozen = true;
      } else {
        sourceFrozen = false;
      }
      current = next;
    }
    next = target;
    fading = true;
    fadeElapsed = 0.0;
    fadeDuration = duration;
  }

  void EvaluateTransitions() {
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

  void Sample(const Playing& p, float* pose) const {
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

  void Blend(float* a, const float* b, float w) const {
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
  void CollectEvents(Playing& p) {
    const double from = p.eventFrom, to = p.seconds;
    const bool inclusive = p.eventsInclusive;
    p.eventFrom = to;
    p.eventsInclusive = false;
    if (p.state < 0 || to < from || (to == from && !inclusive)) return;
    const AnimationClip* clip = controller->states[static_cast<std::size_t>(p.state)].motion.get();
    if (!clip || clip->events().empty()) return;
    auto passed = [&](double at) { return (at > from || (inclusive && at == from)) && at <= to; };
    const double length = clip->length();
    if (!clip->loop() || length <= 0.0) {
      for (const auto& e : clip->events())
        if (passed(e.time)) pending.push_back(&e);
      return;
    }
    const auto first = static_cast<long long>(std::floor(from / length));
    const auto last = std::min(static_cast<long long>(std::floor(to / length)), first + kMaxEventPassesPerFrame - 1);
    for (long long pass = first; pass <= last; ++pass)
      for (const auto& e : clip->events())
        if (passed(static_cast<double>(pass) * length + e.time)) pending.push_back(&e);
  }

  void Deliver() {
    if (delivering || pending.empty()) return;
    // Handlers may play states, set another controller or destroy the animator: keep the
    // clips alive and stop the moment this animator is gone.
    const std::shared_ptr<const AnimatorController> keep = controller;
    const std::shared_ptr<Object::Life> life = self.life();
    delivering = true;
    while (!pending.empty()) {
      std::swap(pending, batch);
      pending.clear();
      for (const AnimationEvent* e : batch) {
        const std::size_t n = listeners.size();
        for (std::size_t i = 0; i < n; ++i) {
          const std::shared_ptr<Listener> l = listeners[i];
          if (l->removed || !l->owner->alive || l->functionName != e->functionName) continue;
          l->handler(*e);
          if (!life->alive) return;
        }
      }
      batch.clear();
    }
    delivering = false;
    Prune();
  }

  void Prune() {
    if (delivering) return;
    std::erase_if(listeners, [](const std::shared_ptr<Listener>& l) { return l->removed || !l->owner->alive; });
  }

  void Advance(float deltaSeconds) {
    if (!controller || states.empty()) return;
    if (!bound) Resolve();
    const double dt = static_cast<double>(std::max(0.0f, deltaSeconds)) * std::max(0.0f, self.speed);

    if (!(fading && sourceFrozen)) Step(current, dt);
    if (fading) {
      Step(next, dt);
      fadeElapsed += dt;
      if (fadeElapsed >= fadeDuration) {
        current = next;
        next = {};
        fading = sourceFrozen = false;
      }
    }
    if (!(fading && sourceFrozen)) CollectEvents(current);
    if (fading) CollectEvents(next);

    EvaluateTransitions();
    // A state entered just now delivers the events at its starting moment.
    if (!(fading && sourceFrozen)) CollectEvents(current);
    if (fading) CollectEvents(next);

    if (fading && sourceFrozen)
      std::copy(frozen.begin(), frozen.end(), poseA.begin());
    else
      Sample(current, poseA.data());
    if (fading) {
      Sample(next, poseB.data());
      Blend(poseA.data(), poseB.data(), static_cast<float>(std::clamp(fadeElapsed / fadeDuration, 0.0, 1.0)));
    }
    Write(poseA.data());
    Deliver();
  }

  AnimatorStateInfo Info(const Playing& p) const {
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

  // The parameter of that name and one of the accepted types, or -1 (reported once).
  int Parameter(std::string_view name, AnimatorControllerParameterType a, AnimatorControllerParameterType b) {
    const int i = FindParameterIndex(name);
    if (i >= 0) {
      const auto type = controller->parameters[static_cast<std::size_t>(i)].type;
      if (type == a || type == b) return i;
    }
    ReportOnce(name, i < 0 ? "no parameter" : "wrong type of parameter");
    return -1;
  }
  int Parameter(std::string_view name, AnimatorControllerParameterType a) { return Parameter(name, a, a); }
};

// ---------------------------------------------------------------------------------------------

Animator::Animator() : impl_(std::make_unique<Impl>(*this)) {}
Animator::~Animator() = default;

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  impl_->SetController(std::move(controller));
}

const std::shared_ptr<const AnimatorController>& Animator::runtimeAnimatorController() const {
  return impl_->controller;
}

void Animator::Play(std::string_view stateName) {
  const int s = impl_->FindStateIndex(stateName);
  if (s < 0) {
    Log::Error("Animator on '" + gameObject().name + "': no state \"" + std::string(stateName) + "\" to play");
    return;
  }
  Impl& m = *impl_;
  if (m.fading && m.next.state == s)
    m.current = m.next;
  else if (m.current.state != s)
    m.current = m.Enter(s, 0.0f);
  m.next = {};
  m.fading = m.sourceFrozen = false;
}

void Animator::Play(std::string_view stateName, float normalizedTime) {
  const int s = impl_->FindStateIndex(stateName);
  if (s < 0) {
    Log::Error("Animator on '" + gameObject().name + "': no state \"" + std::string(stateName) + "\" to play");
    return;
  }
  Impl& m = *impl_;
  m.current = m.Enter(s, normalizedTime);
  m.next = {};
  m.fading = m.sourceFrozen = false;
}

void Animator::CrossFade(std::string_view stateName, float durationSeconds, float normalizedTime) {
  const int s = impl_->FindStateIndex(stateName);
  if (s < 0) {
    Log::Error("Animator on '" + gameObject().name + "': no state \"" + std::string(stateName) + "\" to fade to");
    return;
  }
  impl_->StartFade(s, durationSeconds, normalizedTime);
}

bool Animator::HasState(std::string_view stateName) const { return impl_->FindStateIndex(stateName) >= 0; }

void Animator::SetBool(std::string_view parameter, bool value) {
  const int i = impl_->Parameter(parameter, AnimatorControllerParameterType::Bool);
  if (i >= 0) impl_->parameters[static_cast<std::size_t>(i)].b = value;
}

bool Animator::GetBool(std::string_view parameter) const {
  const int i =
      impl_->Parameter(parameter, AnimatorControllerParameterType::Bool, AnimatorControllerParameterType::Trigger);
  return i >= 0 && impl_->parameters[static_cast<std::size_t>(i)].b;
}

void Animator::SetFloat(std::string_view parameter, float value) {
  const int i = impl_->Parameter(parameter, AnimatorControllerParameterType::Float);
  if (i >= 0) impl_->parameters[static_cast<std::size_t>(i)].f = value;
}

float Animator::GetFloat(std::string_view parameter) const {
  const int i = impl_->Parameter(parameter, AnimatorControllerParameterType::Float);
  return i >= 0 ? impl_->parameters[static_cast<std::size_t>(i)].f : 0.0f;
}

void Animator::SetInteger(std::string_view parameter, int value) {
  const int i = impl_->Parameter(parameter, AnimatorControllerParameterType::Int);
  if (i >= 0) impl_->parameters[static_cast<std::size_t>(i)].i = value;
}

int Animator::GetInteger(std::string_view parameter) const {
  const int i = impl_->Parameter(parameter, AnimatorControllerParameterType::Int);
  return i >= 0 ? impl_->parameters[static_cast<std::size_t>(i)].i : 0;
}

void Animator::SetTrigger(std::string_view parameter) {
  const int i = impl_->Parameter(parameter, AnimatorControllerParameterType::Trigger);
  if (i >= 0) impl_->parameters[static_cast<std::size_t>(i)].b = true;
}

void Animator::ResetTrigger(std::string_view parameter) {
  const int i = impl_->Parameter(parameter, AnimatorControllerParameterType::Trigger);
  if (i >= 0) impl_->parameters[static_cast<std::size_t>(i)].b = false;
}

bool Animator::HasParameter(std::string_view parameter) const { return impl_->FindParameterIndex(parameter) >= 0; }

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo() const { return impl_->Info(impl_->current); }

AnimatorStateInfo Animator::GetNextAnimatorStateInfo() const {
  return impl_->fading ? impl_->Info(impl_->next) : AnimatorStateInfo{};
}

bool Animator::IsInTransition() const { return impl_->fading; }

float Animator::transitionProgress() const {
  if (!impl_->fading || impl_->fadeDuration <= 0.0) return 0.0f;
  return static_cast<float>(std::clamp(impl_->fadeElapsed / impl_->fadeDuration, 0.0, 1.0));
}

Transform* Animator::GetBoneTransform(HumanBodyBones bone) const {
  const int index = static_cast<int>(bone);
  if (!avatar || index < 0 || index >= kHumanBoneCount) return nullptr;
  const std::string& path = avatar->PathOf(bone);
  return path.empty() ? nullptr : transform().Find(path);
}

void Animator::AddEventListener(std::string functionName, const Object& owner, EventHandler handler) {
  if (!handler) return;
  auto l = std::make_shared<Impl::Listener>();
  l->functionName = std::move(functionName);
  l->owner = owner.life();
  l->handler = std::move(handler);
  impl_->listeners.push_back(std::move(l));
}

void Animator::RemoveEventListeners(const Object& owner) {
  for (auto& l : impl_->listeners)
    if (l->owner == owner.life()) l->removed = true;
  impl_->Prune();
}

void Animator::Advance(float deltaSeconds) { impl_->Advance(deltaSeconds); }

void Animator::Rebind() {
  if (impl_->bound) impl_->Resolve();
}

void Animator::LateUpdate() {
  Advance(updateMode == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime : Time::deltaTime);
}

// Nothing to do on enable: the pose is written by the next evaluation, and a state reset
// (when state is not kept) already happened when the animator went away.
void Animator::OnEnable() {}

void Animator::OnDisable() {
  if (!keepAnimatorStateOnDisable) impl_->ResetPlayback();
}

}  // namespace rb

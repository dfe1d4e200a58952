// The inside of Animator, shared by the files that implement it. Engine-private: only
// engine/anim includes it.
//
// A controller is compiled once when it is set (state and parameter names become indices, the
// channels of every clip become one list of bindings). The hierarchy is resolved on the first
// evaluation; from then on a frame samples into preallocated pose buffers, blends, writes and
// delivers events without allocating. By subject:
//   Animator.cpp          the component's public face
//   AnimatorCompile.cpp   the controller compiled into states, parameters and bindings
//   AnimatorBindings.cpp  the bindings resolved against the hierarchy, poses read and written
//   AnimatorPlayback.cpp  clocks, transitions, fades, sampling, blending and events
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Animator.h"

namespace rb {

// A state without a clip (or with a zero-length one) still has a clock, so that exit times
// and normalized time mean something: one second per pass.
constexpr double kEmptyStateSeconds = 1.0;
inline constexpr std::size_t kPoseStride = 4;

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
  // Controller (AnimatorCompile.cpp)

  void ReportOnce(std::string_view name, std::string_view what);
  int FindStateIndex(std::string_view name) const;
  int FindParameterIndex(std::string_view name) const;
  Transition Compile(const AnimatorStateTransition& t);
  int BindingFor(const AnimationClip::Curve& curve);
  void SetController(std::shared_ptr<const AnimatorController> c);
  void ResetPlayback();

  // ------------------------------------------------------------------------------------------
  // Hierarchy (AnimatorBindings.cpp)

  static void ReadValue(const Binding& b, float* out);
  void Resolve();
  void Write(const float* pose);

  // ------------------------------------------------------------------------------------------
  // Playback (AnimatorPlayback.cpp)

  Playing Enter(int state, float normalizedTime) const;
  void Step(Playing& p, double dt) const;
  double Normalized(const Playing& p, double seconds) const;
  bool ExitTimeReached(const Transition& t, const Playing& p) const;
  bool Holds(const Condition& c) const;
  bool Holds(const Transition& t, const Playing& source) const;
  void Take(const Transition& t);
  void StartFade(int destination, double duration, float normalizedOffset);
  void EvaluateTransitions();
  void Sample(const Playing& p, float* pose) const;
  void Blend(float* a, const float* b, float w) const;
  void CollectEvents(Playing& p);
  void Deliver();
  void Prune();
  void Advance(float deltaSeconds);
  AnimatorStateInfo Info(const Playing& p) const;
  int Parameter(std::string_view name, AnimatorControllerParameterType a, AnimatorControllerParameterType b);
  int Parameter(std::string_view name, AnimatorControllerParameterType a) { return Parameter(name, a, a); }
};

}  // namespace rb
